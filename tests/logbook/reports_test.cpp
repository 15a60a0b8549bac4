// The reports: order and filters, the table, the CSV read back field by
// field, and the HTML report's values read back from it.
#include "log_reader.h"
#include "log_snippets.h"
#include "reports.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace snippets;

std::vector<logbook::LogSession> sessionsOf(const std::string& log) {
    logbook::LogContents contents;
    // The name goes to readLog with the text; any diagnostic the reader reports fails the calling
    // test without stopping it, and the sessions come back in the reader's order.
    logbook::readLog("fernwartung.txt", log, contents);
    EXPECT_TRUE(contents.diagnostics.empty());
    return contents.sessions;
}

// A report of the sessions chosen as the program chooses them.
std::string report(logbook::Report kind, const std::vector<logbook::LogSession>& all) {
    // An empty Selection gives the program's own choice (all sessions, oldest first, per
    // OrderAndFilters), and each chosen session is summarized for the report kind before it is
    // written.
    std::vector<logbook::SessionSummary> chosen;
    for (const logbook::LogSession& s : logbook::selectSessions(all, {})) chosen.push_back(logbook::summarize(s, kind));
    std::ostringstream out;
    // Exactly one writer runs for each kind, so an unmatched kind gives an empty string.
    if (kind == logbook::Report::TABLE) logbook::writeTable(out, chosen);
    if (kind == logbook::Report::CSV) logbook::writeCsv(out, chosen);
    if (kind == logbook::Report::HTML) logbook::writeHtml(out, chosen);
    return out.str();
}

// Two pools; the Hallenbad called last but logged first in the file.
const std::string LOG = header("Hallenbd", "08:00:00", "02.12.26") + velmoraPass("28.0", "35.5") + CLOSE +
                        header("Freibad ", "07:05:09", "01.12.26") + velmoraPass("21.0", "40.0") +
                        record({"FILTER A L A R M", "", "", "", "Bad=21.5\xB0", "", ""},
                               {"Aus: Motsch=2.0A", "", "", "", "Kol=UNTERBROCHEN", "", ""}) +
                        CLOSE + header("Freibad ", "09:30:00", "03.12.26") + velmoraPass("22.5", "41.0") + CLOSE;

// RFC 4180 fields of one CSV record (no line breaks inside fields here).
std::vector<std::string> csvFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one empty field and a trailing comma
    // adds a last empty one; for example, a,,"b""c" gives {"a", "", "b\"c"}.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote and the second is skipped; a
            // lone quote ends the quoting.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            // The opening quote is not kept, and text after the closing quote still joins the same
            // field.
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Only text followed by the terminator counts as a line, so "a\r\nb\r\n" gives {"a", "b"}, and any
// unterminated tail or trailing empty piece is dropped; the row counts below rely on this.
std::vector<std::string> lines(const std::string& text, const std::string& end) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
        out.push_back(text.substr(from, at - from));
    return out;
}

// Built by a function, not braces: g++ 12 at -O2 takes a braced string
// member of this table for uninitialised (-Wmaybe-uninitialized).
logbook::Selection only(const char* device, int since) {
    // Only device and since are set; an empty device, as in the "since" case, filters by date
    // alone.
    logbook::Selection selection;
    selection.device = device;
    selection.since = since;
    return selection;
}

TEST(Reports, OrderAndFilters) {
    const auto all = sessionsOf(LOG);
    struct Case {
        const char* name;
        logbook::Selection selection;
        std::vector<std::string> stamps;
    };
    // The headers log "Freibad " with a trailing blank, yet "Freibad" selects both of its
    // sessions; since is a yyyymmdd number, and 20261202 keeps that day itself.
    const Case cases[] = {
        {"all, oldest first", {}, {"2026-12-01 07:05:09", "2026-12-02 08:00:00", "2026-12-03 09:30:00"}},
        {"one device", only("Freibad", 0), {"2026-12-01 07:05:09", "2026-12-03 09:30:00"}},
        {"since", only("", 20261202), {"2026-12-02 08:00:00", "2026-12-03 09:30:00"}},
        {"both", only("Freibad", 20261202), {"2026-12-03 09:30:00"}},
        {"unknown device", only("Sauna", 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> stamps;
        for (const auto& s : logbook::selectSessions(all, c.selection))
            stamps.push_back(logbook::dateText(s) + " " + logbook::timeText(s));
        EXPECT_EQ(stamps, c.stamps);
    }
    // Two-digit years such as 26 read as 2026; a bad month, a word or empty text give 0.
    for (const auto& [text, date] : std::vector<std::pair<std::string, int>>{
             {"2026-12-13", 20261213}, {"13.12.2026", 20261213}, {"13.12.26", 20261213},
             {"2026-13-01", 0}, {"gestern", 0}, {"", 0}})
        EXPECT_EQ(logbook::parseDate(text), date) << text;
}

TEST(Reports, Table) {
    const std::string table = report(logbook::Report::TABLE, sessionsOf(LOG));
    // Rows follow time, not file order: the Hallenbd session logged first comes second. Passes are
    // right-aligned, and only the session with the FILTER A L A R M record shows alarm "yes".
    EXPECT_EQ(table,
              "date        time      device    passes  alarm\n"
              "2026-12-01  07:05:09  Freibad        2  yes\n"
              "2026-12-02  08:00:00  Hallenbd       1  no\n"
              "2026-12-03  09:30:00  Freibad        1  no\n");
}

TEST(Reports, CsvHasOneRowPerPassWithItsValues) {
    const std::string csv = report(logbook::Report::CSV, sessionsOf(LOG));
    // rfind at position 0 tests for a prefix; the three mark bytes are cut off before splitting
    // into rows.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark for the spreadsheet";
    const std::vector<std::string> rows = lines(csv.substr(3), "\r\n");
    // A header plus one row per pass: two for the 01.12 Freibad session and one each for the
    // others.
    ASSERT_EQ(rows.size(), 1u + 4u);
    const std::vector<std::string> head = csvFields(rows[0]);
    ASSERT_EQ(head.size(), 4u + 14u + 5u);
    EXPECT_EQ(head[4], "filter 1");
    EXPECT_EQ(head[17], "system 2");
    EXPECT_EQ(head[18], "bath");

    // rows[2] is the second pass of the 01.12 session, the hand-written alarm record; rows[1] is
    // its first pass.
    const std::vector<std::string> second = csvFields(rows[2]);
    ASSERT_EQ(second.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4),
              (std::vector<std::string>{"2026-12-01", "07:05:09", "Freibad", "2"}));
    EXPECT_EQ(second[4], "FILTER A L A R M");
    EXPECT_EQ(second[5], "Aus: Motsch=2.0A");
    EXPECT_EQ(second[12], "Bad=21.5°       ") << "UTF-8, blanks kept";
    // The bath value comes from the Bad= pane, while the collector stays empty because its pane
    // holds no number.
    EXPECT_EQ(std::vector<std::string>(second.end() - 5, second.end()),
              (std::vector<std::string>{"21.5", "", "off", "yes", "no"}));
    const std::vector<std::string> first = csvFields(rows[1]);
    EXPECT_EQ(std::vector<std::string>(first.end() - 5, first.end()),
              (std::vector<std::string>{"21.0", "40.0", "on", "no", "no"}));
    EXPECT_EQ(first[6], "RÜCKSP Tag+BetrH");
}

TEST(Reports, HtmlHoldsTheValuesOfItsInput) {
    const std::string html = report(logbook::Report::HTML, sessionsOf(LOG));
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")) << "nothing fetched";
    EXPECT_EQ(html.find("https://"), std::string::npos);
    // One section per device, in the order they first called.
    const size_t freibad = html.find("<h2>Freibad</h2>");
    const size_t hallenbad = html.find("<h2>Hallenbd</h2>");
    ASSERT_NE(freibad, std::string::npos);
    ASSERT_NE(hallenbad, std::string::npos);
    EXPECT_LT(freibad, hallenbad);

    // The table rows read back: date, time, passes, bath, collector, alarm.
    std::vector<std::vector<std::string>> rows;
    // Each row runs from "<tr" to its "</tr>"; header rows have no <td> cells and are skipped.
    for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) {
        const size_t end = html.find("</tr>", at);
        std::vector<std::string> cells;
        for (size_t c = html.find("<td>", at); c != std::string::npos && c < end; c = html.find("<td>", c + 1))
            cells.push_back(html.substr(c + 4, html.find("</td>", c) - c - 4));
        if (!cells.empty()) rows.push_back(cells);
    }
    // Rows follow the device sections, so Hallenbd's 02.12 row comes last. The Freibad row shows
    // 21.5, from the alarm pass, next to 40.0, which only its first pass holds.
    const std::vector<std::vector<std::string>> expected = {
        {"2026-12-01", "07:05:09", "2", "21.5", "40.0", "ja", "normal"},
        {"2026-12-03", "09:30:00", "1", "22.5", "41.0", "nein", "normal"},
        {"2026-12-02", "08:00:00", "1", "28.0", "35.5", "nein", "normal"},
    };
    EXPECT_EQ(rows, expected);
    // The chart marks the one call with an alarm, and draws both series.
    size_t markers = 0;
    for (size_t at = html.find("<circle class=\"alarm\""); at != std::string::npos;
         at = html.find("<circle class=\"alarm\"", at + 1))
        ++markers;
    EXPECT_EQ(markers, 1u);
    EXPECT_NE(html.find("<polyline class=\"bath\""), std::string::npos);
    EXPECT_NE(html.find("<polyline class=\"collector\""), std::string::npos);
}

}  // namespace

namespace {

// A caller chooses the device name; the controller's display text could
// hold anything too. Neither reaches a spreadsheet as a formula, a
// terminal as a control sequence or a page as markup.
TEST(Reports, HostileLogTextIsNeutralisedInEveryReport) {
    struct Case {
        const char* name;
        // The expected fields show the rules: the CSV puts ' before a leading = + - @ or tab, and
        // every report writes control bytes as lowercase \xNN. Only the HTML escapes markup and
        // quotes, and Latin-1 letters become UTF-8.
        std::string device;    // as logged (Latin-1)
        std::string csv;       // the device field read back from the CSV
        std::string table;     // the device as the table shows it
        std::string html;      // the device's heading
    };
    const std::vector<Case> cases = {
        {"a formula", "=1+2", "'=1+2", "=1+2", "=1+2"},
        {"a sum", "+SUM(1)", "'+SUM(1)", "+SUM(1)", "+SUM(1)"},
        {"a minus", "-2+3", "'-2+3", "-2+3", "-2+3"},
        {"a reference", "@A1", "'@A1", "@A1", "@A1"},
        {"a link", "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")", "=HYPERLINK(&quot;x&quot;)"},
        {"a tab first", "\tX", "'\\x09X", "\\x09X", "\\x09X"},
        {"a title and a clear screen", "\x1b]0;x\x07\x1b[2J", "\\x1b]0;x\\x07\\x1b[2J", "\\x1b]0;x\\x07\\x1b[2J",
         "\\x1b]0;x\\x07\\x1b[2J"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7f", "a\\x00b\\x7f", "a\\x00b\\x7f"},
        {"a C1 control", "\x9B" "2J", "\\x9b2J", "\\x9b2J", "\\x9b2J"},
        {"markup", "<b>&", "<b>&", "<b>&", "&lt;b&gt;&amp;"},
        {"an umlaut stays", "B\xE4" "der", "Bäder", "Bäder", "Bäder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text as the device and in a pane of the pass.
        const std::string log = header(c.device, "07:00:00", "01.12.26") +
                                record({c.device, "", "", "", "Bad=- 1.5\xB0", "", ""}, {"", "", "", "", "", "", ""}) +
                                CLOSE;
        const std::vector<logbook::LogSession> sessions = sessionsOf(log);
        ASSERT_EQ(sessions.size(), 1u);
        ASSERT_EQ(sessions[0].device, c.device);

        const std::string csv = report(logbook::Report::CSV, sessions);
        const std::vector<std::string> rows = lines(csv.substr(3), "\r\n");
        // The header row plus the one pass.
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<std::string> fields = csvFields(rows[1]);
        ASSERT_EQ(fields.size(), 23u);
        EXPECT_EQ(fields[2], c.csv);
        // The pane's 16 characters: the same rule, blanks kept.
        EXPECT_EQ(fields[4].substr(0, c.csv.size()), c.csv);
        EXPECT_EQ(fields[18], "-1.5") << "a computed temperature stays a number";

        const std::string table = report(logbook::Report::TABLE, sessions);
        EXPECT_NE(table.find("07:00:00  " + c.table), std::string::npos) << table;

        const std::string html = report(logbook::Report::HTML, sessions);
        EXPECT_NE(html.find("<h2>" + c.html + "</h2>"), std::string::npos);

        // Scans every output for C0 control bytes other than LF and CR, and for DEL.
        for (const std::string* out : {&csv, &table, &html})
            for (unsigned char b : *out)
                EXPECT_FALSE((b < 0x20 && b != '\n' && b != '\r') || b == 0x7F) << "control byte " << int(b);
        // The C1 byte 0x9B must not reach the table even when encoded as UTF-8.
        EXPECT_EQ(table.find("\xC2\x9B"), std::string::npos);
    }
}

}  // namespace

namespace {

// A session whose closing lines are missing is in every report, marked.
TEST(Reports, SessionsCutOffAreListedAndMarked) {
    logbook::LogContents contents;
    // The second session ends in a bare CR LF instead of CLOSE, so the reader keeps it but without
    // its closing lines.
    logbook::readLog("fernwartung.txt",
                     header("Freibad ", "07:00:00", "01.12.26") + velmoraPass() + CLOSE +
                         header("Freibad ", "08:00:00", "01.12.26") + velmoraPass() + "\r\n",
                     contents);
    ASSERT_EQ(contents.sessions.size(), 2u);
    const auto& sessions = contents.sessions;

    // The cut-off session gets a "(cut off)" suffix after its alarm column.
    EXPECT_EQ(report(logbook::Report::TABLE, sessions),
              "date        time      device    passes  alarm\n"
              "2026-12-01  07:00:00  Freibad        1  no\n"
              "2026-12-01  08:00:00  Freibad        1  no  (cut off)\n");

    const std::vector<std::string> rows = lines(report(logbook::Report::CSV, sessions).substr(3), "\r\n");
    ASSERT_EQ(rows.size(), 3u);
    // The last CSV column, headed "cut off", reads "yes" only for the unclosed session.
    EXPECT_EQ(csvFields(rows[0]).back(), "cut off");
    EXPECT_EQ(csvFields(rows[1]).back(), "no");
    EXPECT_EQ(csvFields(rows[2]).back(), "yes");

    const std::string html = report(logbook::Report::HTML, sessions);
    // The final cell reads "normal" for a closed session and "abgebrochen" for a cut-off one; all
    // other cells match.
    EXPECT_NE(html.find("<td>07:00:00</td><td>1</td><td>26.5</td><td>42.0</td><td>nein</td><td>normal</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>08:00:00</td><td>1</td><td>26.5</td><td>42.0</td><td>nein</td><td>abgebrochen</td>"),
              std::string::npos);
}

}  // namespace
