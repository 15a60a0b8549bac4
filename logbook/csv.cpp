// One CSV row per pass.
#include "neutralize.h"
#include "pass_values.h"
#include "reports.h"

#include <cstdio>

namespace logbook {
namespace {

constexpr const char* PANE_NAMES[PANES] = {"filter", "backwash", "heating", "solar", "sensors", "level", "system"};

std::string number(const std::optional<double>& value) {
    if (!value) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

}  // namespace

std::string csvRows(const LogSession& s) {
    std::string out;
    const std::string start = dateText(s) + "," + timeText(s) + "," + csvField(utf8(s.device)) + ",";
    const char* end = s.closed ? ",no\r\n" : ",yes\r\n";
    int passNumber = 0;
    for (const LogPass& pass : s.passes) {
        const PassValues v = valuesOf(pass);
        out += start;
        out += std::to_string(++passNumber);
        for (const auto& pane : pass.panes) {
            for (const std::string& line : pane) {
                out += ',';
                out += csvField(utf8(line));
            }
        }
        // Computed numbers: a negative temperature stays a number.
        for (const std::string& cell : {number(v.bath), number(v.collector)}) {
            out += ',';
            out += cell;
        }
        out += ',';
        out += v.filterOn ? (*v.filterOn ? "on" : "off") : "";
        out += ',';
        out += v.alarm ? "yes" : "no";
        out += end;
    }
    out.shrink_to_fit();  // kept until the sort is done: no spare room
    return out;
}

void writeCsv(std::ostream& out, const std::vector<SessionSummary>& sessions) {
    out << "\xEF\xBB\xBF" "date,time,device,pass";
    for (const char* pane : PANE_NAMES) out << ',' << pane << " 1," << pane << " 2";
    out << ",bath,collector,filter pump,alarm,cut off\r\n";
    for (const SessionSummary& s : sessions) out << s.csvRows;
}

}  // namespace logbook
