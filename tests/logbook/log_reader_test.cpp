// Reading the terminal's log back: sessions, passes, values, and every kind
// of input that is not what the terminal writes.
#include "log_reader.h"
#include "log_snippets.h"
#include "pass_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace snippets;

logbook::LogContents read(const std::string& bytes) {
    logbook::LogContents contents;
    logbook::readLog("fernwartung.txt", bytes, contents);
    return contents;
}

std::vector<std::string> diagnostics(const logbook::LogContents& c) {
    std::vector<std::string> out;
    for (const auto& d : c.diagnostics) out.push_back(std::to_string(d.line) + ": " + d.text + (d.skipped ? " *" : ""));
    return out;
}

TEST(LogReader, SessionsPassesAndValues) {
    const std::string log = header("Testbad ", "07:05:09", "06.12.26") + velmoraPass() +
                            velmoraPass("- 0.5", "-12.0", "Aus: bis 14:00") + CLOSE +
                            header("", "23:59:59", "31.01.27") + CLOSE;
    const logbook::LogContents c = read(log);
    EXPECT_TRUE(c.diagnostics.empty());
    ASSERT_EQ(c.sessions.size(), 2u);
    const logbook::LogSession& s = c.sessions[0];
    EXPECT_EQ(s.device, "Testbad");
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
        EXPECT_EQ(v.bath.has_value(), c.bath);
        EXPECT_EQ(v.collector.has_value(), c.collector);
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
             std::string s = good;
             std::string out;
             for (char ch : s)
                 if (ch != '\r') out += ch;
             return out;
         }(), 1, 1, {}},
        {"CR only", [&] {
             std::string out;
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
        if (c.sessions) {
            EXPECT_EQ(contents.sessions[0].passes.size(), c.passes);
        }
        EXPECT_EQ(diagnostics(contents), c.said);
    }
    // Read back from UTF-8, the values are the same as from Latin-1.
    const logbook::LogContents converted = read("\xEF\xBB\xBF" + logbook::utf8(good));
    ASSERT_EQ(converted.sessions.size(), 1u);
    EXPECT_EQ(converted.sessions[0].passes[0].panes[1][0], read(good).sessions[0].passes[0].panes[1][0]);
    EXPECT_EQ(logbook::valuesOf(converted.sessions[0].passes[0]).bath, 26.5);
}

}  // namespace
