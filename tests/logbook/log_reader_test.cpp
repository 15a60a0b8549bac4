// Reading the terminal's log back: sessions, passes, values, and every kind
// of input that is not what the terminal writes.
#include "log_reader.h"
#include "log_snippets.h"
#include "pass_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace snippets;

// Reads a whole log in one call under the name fernwartung.txt, so each case starts from an empty
// LogContents.
logbook::LogContents read(const std::string& bytes) {
    logbook::LogContents contents;
    logbook::readLog("fernwartung.txt", bytes, contents);
    return contents;
}

std::vector<std::string> diagnostics(const logbook::LogContents& c) {
    std::vector<std::string> out;
    // Each diagnostic becomes "line: text", with " *" added when the reader skipped that line, so
    // one string compares both the message and whether input was dropped.
    for (const auto& d : c.diagnostics) out.push_back(std::to_string(d.line) + ": " + d.text + (d.skipped ? " *" : ""));
    return out;
}

TEST(LogReader, SessionsPassesAndValues) {
    // Two sessions: the first with two passes and its closing lines, the second a header with an
    // empty device field and no pass before its close.
    const std::string log = header("Testbad ", "07:05:09", "06.12.26") + velmoraPass() +
                            velmoraPass("- 0.5", "-12.0", "Aus: bis 14:00") + CLOSE +
                            header("", "23:59:59", "31.01.27") + CLOSE;
    const logbook::LogContents c = read(log);
    EXPECT_TRUE(c.diagnostics.empty());
    ASSERT_EQ(c.sessions.size(), 2u);
    const logbook::LogSession& s = c.sessions[0];
    // The header wrote "Testbad " with a trailing space, and the session's device has it removed.
    EXPECT_EQ(s.device, "Testbad");
    // The header's 07:05:09 and 06.12.26 come back as day 6, month 12 and year 26 read as 2026.
    EXPECT_EQ((std::vector<int>{s.year, s.month, s.day, s.hour, s.minute, s.second}),
              (std::vector<int>{2026, 12, 6, 7, 5, 9}));
    EXPECT_TRUE(s.closed);
    ASSERT_EQ(s.passes.size(), 2u);
    EXPECT_EQ(s.passes[0].panes[0][0], "FILTER  strom2.1");
    EXPECT_EQ(s.passes[0].panes[6][1], "07:05:00  UA=Aus");
    EXPECT_EQ(s.passes[1].line, 5);

    const logbook::PassValues first = logbook::valuesOf(s.passes[0]);
    EXPECT_EQ(first.bath, 26.5);
    EXPECT_EQ(first.collector, 42.0);
    EXPECT_EQ(first.filterOn, true);
    EXPECT_FALSE(first.alarm);
    const logbook::PassValues second = logbook::valuesOf(s.passes[1]);
    // "- 0.5", with a space between the sign and the digits, still reads as minus half a degree,
    // and "Aus: bis 14:00" gives the filter off.
    EXPECT_EQ(second.bath, -0.5);
    EXPECT_EQ(second.collector, -12.0);
    EXPECT_EQ(second.filterOn, false);

    // Firmware 0 logs no device name; a session left before its first pass
    // has none.
    EXPECT_EQ(c.sessions[1].device, "");
    EXPECT_EQ(c.sessions[1].year, 2027);
    EXPECT_TRUE(c.sessions[1].passes.empty());
    EXPECT_TRUE(c.sessions[1].closed);
}

TEST(LogReader, AlarmsAndSensorFaults) {
    struct Case {
        const char* name;
        std::vector<std::string> first, second;
        bool alarm;
        bool bath, collector;  // readable
    };
    const std::vector<std::string> quiet1 = {"FILTER", "R\xDC" "CKSP", "HEIZ", "SOL", "Bad=26.5\xB0", "NIV", "VEL"};
    const std::vector<std::string> quiet2 = {"Aus: ", "", "Aus: ", "Aus: ", "Kol=30.0\xB0", "", "07:00"};
    // Takes the lines by value and replaces one, so each case is the quiet pass with only the
    // named pane lines changed.
    auto with = [](std::vector<std::string> lines, size_t k, const std::string& text) {
        lines[k] = text;
        return lines;
    };
    const std::vector<Case> cases = {
        {"quiet", quiet1, quiet2, false, true, true},
        {"motor protection", with(quiet1, 0, "FILTER A L A R M"), quiet2, true, true, true},
        {"bath too cold", with(quiet1, 2, "HEIZ ALARM Bad"), quiet2, true, true, true},
        {"collector alarm", with(quiet1, 3, "SOLAR ALARM Koll"), quiet2, true, true, true},
        {"bath sensor open", with(quiet1, 4, "Bad=UNTERBROCHEN"), quiet2, true, false, true},
        {"collector shorted", quiet1, with(quiet2, 4, "Kol=KURZSCHLUSS"), true, true, false},
        {"universal input", with(quiet1, 6, "ALARM Univer"), quiet2, true, true, true},
        // KRT03: no backwash and no level pane, and nothing else changes.
        {"model 6 layout", with(with(quiet1, 1, ""), 5, ""), with(quiet2, 1, ""), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const logbook::LogContents contents = read(header("Bad", "10:00:00", "01.06.26") + record(c.first, c.second) + CLOSE);
        ASSERT_EQ(contents.sessions.size(), 1u);
        ASSERT_EQ(contents.sessions[0].passes.size(), 1u);
        const logbook::PassValues v = logbook::valuesOf(contents.sessions[0].passes[0]);
        EXPECT_EQ(v.alarm, c.alarm);
        // A sensor fault raises the alarm and also leaves that temperature without a value, while
        // the other reading stays.
        EXPECT_EQ(v.bath.has_value(), c.bath);
        EXPECT_EQ(v.collector.has_value(), c.collector);
        // The session's alarm follows that of its only pass.
        EXPECT_EQ(logbook::valuesOf(contents.sessions[0]).alarm, c.alarm);
    }
}

TEST(LogReader, BadInputIsReportedWithItsLine) {
    const std::string good = header("Testbad ", "07:05:09", "06.12.26") + velmoraPass() + CLOSE;
    const std::string pass = velmoraPass();
    struct Case {
        const char* name;
        std::string log;
        size_t sessions, passes;  // passes of the first session
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"as written", good, 1, 1, {}},
        {"cut off in the first line of a record",
         header("Testbad ", "07:05:09", "06.12.26") + pass + pass.substr(0, 70), 1, 1,
         {"5: record cut off *", "1: session not closed, listed as cut off"}},
        {"cut off in the second line", header("Testbad ", "07:05:09", "06.12.26") + pass.substr(0, 200), 1, 0,
         {"2: record cut off *", "1: session not closed, listed as cut off"}},
        {"killed before closing", header("Testbad ", "07:05:09", "06.12.26") + pass, 1, 1,
         {"1: session not closed, listed as cut off"}},
        {"a header without records or end, then the next",
         header("Testbad ", "07:05:09", "06.12.26") + good, 2, 0, {"1: session not closed, listed as cut off"}},
        {"foreign lines", "Notiz vom Techniker\r\n" + good + "noch was\r\n", 1, 1,
         {"1: not part of a session *", "8: not part of a session *"}},
        {"a foreign line inside a session",
         header("Testbad ", "07:05:09", "06.12.26") + "kaputt\r\n" + pass + CLOSE, 1, 1, {"2: not a record *"}},
        {"LF only", [&] {
             // Every CR is dropped, leaving bare LF line ends.
             std::string s = good;
             std::string out;
             for (char ch : s)
                 if (ch != '\r') out += ch;
             return out;
         }(), 1, 1, {}},
        {"CR only", [&] {
             std::string out;
             // Drops each LF that directly follows a CR, leaving bare CR line ends.
             for (size_t i = 0; i < good.size(); ++i)
                 if (!(good[i] == '\n' && i > 0 && good[i - 1] == '\r')) out += good[i];
             return out;
         }(), 1, 1, {}},
        {"converted to UTF-8 by an editor", "\xEF\xBB\xBF" + logbook::utf8(good), 1, 1,
         {"0: in UTF-8, not as the terminal writes it: read as UTF-8"}},
        {"empty file", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const logbook::LogContents contents = read(c.log);
        ASSERT_EQ(contents.sessions.size(), c.sessions);
        // The empty-file case expects no session, so passes are checked only when one exists.
        if (c.sessions) {
            EXPECT_EQ(contents.sessions[0].passes.size(), c.passes);
        }
        EXPECT_EQ(diagnostics(contents), c.said);
    }
    // Read back from UTF-8, the values are the same as from Latin-1.
    const logbook::LogContents converted = read("\xEF\xBB\xBF" + logbook::utf8(good));
    ASSERT_EQ(converted.sessions.size(), 1u);
    // The pane holding a non-ASCII byte compares equal to the Latin-1 read, so a UTF-8 file gives
    // the same pane text.
    EXPECT_EQ(converted.sessions[0].passes[0].panes[1][0], read(good).sessions[0].passes[0].panes[1][0]);
    EXPECT_EQ(logbook::valuesOf(converted.sessions[0].passes[0]).bath, 26.5);
}

}  // namespace

namespace {

// The sessions read, one line each: device, passes, closed or cut off.
std::vector<std::string> listed(const logbook::LogContents& c) {
    std::vector<std::string> out;
    for (const auto& s : c.sessions)
        out.push_back(s.device + " " + std::to_string(s.passes.size()) + (s.closed ? " closed" : " cut off"));
    return out;
}

TEST(LogReader, DamageCostsOnlyWhatIsDamaged) {
    const std::string pass = velmoraPass();
    const std::string a = header("Anlage A", "07:00:00", "06.12.26");
    const std::string b = header("Anlage B", "08:00:00", "06.12.26");
    // A bath of 22.0 sets this session's values apart from the 26.5 of the default pass.
    const std::string latin1Session = b + velmoraPass("22.0") + CLOSE;
    std::string garbage;
    // 1000 lines, far more than the reader lists one by one.
    for (int i = 0; i < 1000; ++i) garbage += "kaputt\r\n";
    struct Case {
        const char* name;
        std::string log;
        std::vector<std::string> sessions;
        std::vector<std::string> said;
    };
    // In the cut cases the damaged record or header costs only its own line, and the next header
    // still starts a session. The megabyte case finds a header at the end of a 1048576-byte line
    // that is itself reported as foreign.
    const std::vector<Case> cases = {
        {"cut in a record's first line, the next session appended to it",
         a + pass + pass.substr(0, 70) + b + pass + CLOSE,
         {"Anlage A 1 cut off", "Anlage B 1 closed"},
         {"5: record cut off *", "1: session not closed, listed as cut off"}},
        {"cut in a record's second line, the next session appended to it",
         a + pass.substr(0, 200) + b + pass + CLOSE,
         {"Anlage A 0 cut off", "Anlage B 1 closed"},
         {"2: record cut off *", "1: session not closed, listed as cut off"}},
        {"cut in a header, the next session appended to it", a.substr(0, 30) + b + pass + CLOSE,
         {"Anlage B 1 closed"},
         {"1: not part of a session *"}},
        {"only one of the two closing lines", a + pass + "\r\n",
         {"Anlage A 1 cut off"},
         {"1: session not closed, listed as cut off"}},
        {"converted to UTF-8, then Latin-1 appended", "\xEF\xBB\xBF" + logbook::utf8(a + pass + CLOSE) + latin1Session,
         {"Anlage A 1 closed", "Anlage B 1 closed"},
         {"0: in UTF-8, not as the terminal writes it: read as UTF-8"}},
        {"Latin-1, then UTF-8 appended (no byte-order mark)", latin1Session + logbook::utf8(a + pass + CLOSE),
         {"Anlage B 1 closed", "Anlage A 1 closed"},
         {"0: in UTF-8, not as the terminal writes it: read as UTF-8"}},
        {"Latin-1 display text that happens to be valid UTF-8",
         a + record({"/\xC2\xA2@", "", "", "", "", "", ""}, {"\xC3\xA4x", "", "", "", "", "", ""}) + CLOSE,
         {"Anlage A 1 closed"},
         {}},
        {"a megabyte without a line end, a header at its end", std::string(1 << 20, 'x') + a + pass + CLOSE,
         {"Anlage A 1 closed"},
         {"1: not part of a session *"}},
        {"a thousand garbage lines inside a session", a + garbage + pass + CLOSE,
         {"Anlage A 1 closed"},
         [] {
             std::vector<std::string> said;
             for (int line = 2; line < 2 + logbook::SHOWN_DIAGNOSTICS; ++line)
                 said.push_back(std::to_string(line) + ": not a record *");
             said.push_back("0: 990 more messages not shown (990 lines skipped) *");
             return said;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const logbook::LogContents whole = read(c.log);
        EXPECT_EQ(listed(whole), c.sessions);
        EXPECT_EQ(diagnostics(whole), c.said);
        // The same, fed in pieces of one byte and of 7 bytes (line ends
        // split from their CR).
        for (size_t piece : {size_t{1}, size_t{7}}) {
            logbook::LogContents pieces;
            // The parser hands over each finished session and each diagnostic through these two
            // callbacks. They are collected into a LogContents so they compare the same way as
            // readLog's.
            logbook::LogParser parser("fernwartung.txt",
                                      {[&](logbook::LogSession&& s) { pieces.sessions.push_back(std::move(s)); },
                                       [&](const logbook::Diagnostic& d) { pieces.diagnostics.push_back(d); }});
            // substr clamps the last piece to what remains. With 7-byte pieces some CR LF pairs
            // land in different feeds, and the results must still equal the whole-file read.
            for (size_t at = 0; at < c.log.size(); at += piece) parser.feed(std::string_view(c.log).substr(at, piece));
            parser.finish();
            EXPECT_EQ(listed(pieces), c.sessions) << "pieces of " << piece;
            EXPECT_EQ(diagnostics(pieces), c.said) << "pieces of " << piece;
        }
    }
    // Both halves of the mixed file hold their values.
    const logbook::LogContents mixed = read("\xEF\xBB\xBF" + logbook::utf8(a + pass + CLOSE) + latin1Session);
    ASSERT_EQ(mixed.sessions.size(), 2u);
    EXPECT_EQ(logbook::valuesOf(mixed.sessions[0]).bath, 26.5);
    EXPECT_EQ(logbook::valuesOf(mixed.sessions[1]).bath, 22.0);
    // The UTF-8 half's pane text comes back in the same bytes the Latin-1 snippet holds.
    EXPECT_EQ(mixed.sessions[0].passes[0].panes[1][0], "R\xDC" "CKSP Tag+BetrH");
}

TEST(LogReader, TemperaturesBeyondWhatAnIntHoldsAreNoValue) {
    // Tenths that fit a 32-bit int give a value: 214748364.7 is 2147483647 tenths, and one tenth
    // more gives no value. A point with no digit after it gives none either.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"26.5", 26.5},
        {"- 0.5", -0.5},
        {"214748364.7", 214748364.7},
        {"214748364.8", std::nullopt},
        {"9999999999.9", std::nullopt},
        {"26.", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        // Only the bath text of a default pass changes, so the pass's bath is the value under
        // test.
        const logbook::LogContents c = read(header("Bad", "10:00:00", "01.06.26") + velmoraPass(text) + CLOSE);
        ASSERT_EQ(c.sessions.size(), 1u);
        ASSERT_EQ(c.sessions[0].passes.size(), 1u);
        EXPECT_EQ(logbook::valuesOf(c.sessions[0].passes[0]).bath, value);
    }
}

}  // namespace
