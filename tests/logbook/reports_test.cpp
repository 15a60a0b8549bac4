// The reports: order and filters, the table, the CSV read back field by
// field, and the HTML report's values read back from it.
#include "log_reader.h"
#include "log_snippets.h"
#include "reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace snippets;

std::vector<logbook::LogSession> sessionsOf(const std::string& log) {
    logbook::LogContents contents;
    logbook::readLog("fernwartung.txt", log, contents);
    EXPECT_TRUE(contents.diagnostics.empty());
    return contents.sessions;
}

// Two pools; the Hallenbad called last but logged first in the file.
const std::string LOG = header("Hallenbd", "08:00:00", "02.12.26") + velmoraPass("28.0", "35.5") + CLOSE +
                        header("Freibad ", "07:05:09", "01.12.26") + velmoraPass("21.0", "40.0") +
                        record({"FILTER A L A R M", "", "", "", "Bad=21.5\xB0", "", ""},
                               {"Aus: Motsch=2.0A", "", "", "", "Kol=UNTERBROCHEN", "", ""}) +
                        CLOSE + header("Freibad ", "09:30:00", "03.12.26") + velmoraPass("22.5", "41.0") + CLOSE;

// RFC 4180 fields of one CSV record (no line breaks inside fields here).
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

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
    for (const auto& [text, date] : std::vector<std::pair<std::string, int>>{
             {"2026-12-13", 20261213}, {"13.12.2026", 20261213}, {"13.12.26", 20261213},
             {"2026-13-01", 0}, {"gestern", 0}, {"", 0}})
        EXPECT_EQ(logbook::parseDate(text), date) << text;
}

TEST(Reports, Table) {
    const std::string table = logbook::sessionTable(logbook::selectSessions(sessionsOf(LOG), {}));
    EXPECT_EQ(table,
              "one row per Info screen in the log (a header line and its passes)\n"
              "date        time      device    passes  alarm\n"
              "2026-12-01  07:05:09  Freibad        2  yes\n"
              "2026-12-02  08:00:00  Hallenbd       1  no\n"
              "2026-12-03  09:30:00  Freibad        1  no\n");
}

TEST(Reports, CsvHasOneRowPerPassWithItsValues) {
    const std::string csv = logbook::csvReport(logbook::selectSessions(sessionsOf(LOG), {}));
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark for the spreadsheet";
    const std::vector<std::string> rows = lines(csv.substr(3), "\r\n");
    ASSERT_EQ(rows.size(), 1u + 4u);
    const std::vector<std::string> head = csvFields(rows[0]);
    ASSERT_EQ(head.size(), 4u + 14u + 4u);
    EXPECT_EQ(head[4], "filter 1");
    EXPECT_EQ(head[17], "system 2");
    EXPECT_EQ(head[18], "bath");

    const std::vector<std::string> second = csvFields(rows[2]);
    ASSERT_EQ(second.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4),
              (std::vector<std::string>{"2026-12-01", "07:05:09", "Freibad", "2"}));
    EXPECT_EQ(second[4], "FILTER A L A R M");
    EXPECT_EQ(second[5], "Aus: Motsch=2.0A");
    EXPECT_EQ(second[12], "Bad=21.5°       ") << "UTF-8, blanks kept";
    EXPECT_EQ(std::vector<std::string>(second.end() - 4, second.end()),
              (std::vector<std::string>{"21.5", "", "off", "yes"}));
    const std::vector<std::string> first = csvFields(rows[1]);
    EXPECT_EQ(std::vector<std::string>(first.end() - 4, first.end()),
              (std::vector<std::string>{"21.0", "40.0", "on", "no"}));
    EXPECT_EQ(first[6], "RÜCKSP Tag+BetrH");
}

TEST(Reports, HtmlHoldsTheValuesOfItsInput) {
    const std::string html = logbook::htmlReport(logbook::selectSessions(sessionsOf(LOG), {}));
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
    for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) {
        const size_t end = html.find("</tr>", at);
        std::vector<std::string> cells;
        for (size_t c = html.find("<td>", at); c != std::string::npos && c < end; c = html.find("<td>", c + 1))
            cells.push_back(html.substr(c + 4, html.find("</td>", c) - c - 4));
        if (!cells.empty()) rows.push_back(cells);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"2026-12-01", "07:05:09", "2", "21.5", "40.0", "ja"},
        {"2026-12-03", "09:30:00", "1", "22.5", "41.0", "nein"},
        {"2026-12-02", "08:00:00", "1", "28.0", "35.5", "nein"},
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
