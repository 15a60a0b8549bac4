// One CSV row per pass.
#include "pass_values.h"
#include "reports.h"

#include <cstdio>

namespace logbook {
namespace {

constexpr const char* PANE_NAMES[PANES] = {"filter", "backwash", "heating", "solar", "sensors", "level", "system"};

// Quoted where a spreadsheet would otherwise split or trim it.
std::string field(const std::string& text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string number(const std::optional<double>& value) {
    if (!value) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

}  // namespace

std::string csvReport(const std::vector<LogSession>& sessions) {
    std::string out = "\xEF\xBB\xBF" "date,time,device,pass";
    for (const char* pane : PANE_NAMES) out += std::string(",") + pane + " 1," + pane + " 2";
    out += ",bath,collector,filter pump,alarm\r\n";
    for (const LogSession& s : sessions) {
        int number_ = 0;
        for (const LogPass& pass : s.passes) {
            const PassValues v = valuesOf(pass);
            // Appended piece by piece: g++ 12 at -O2 takes a chain of
            // temporary strings for an overlapping copy (-Wrestrict).
            for (const std::string& cell : {dateText(s), timeText(s), field(utf8(s.device))}) {
                out += cell;
                out += ',';
            }
            out += std::to_string(++number_);
            for (const auto& pane : pass.panes) {
                for (const std::string& line : pane) {
                    out += ',';
                    out += field(utf8(line));
                }
            }
            for (const std::string& cell : {number(v.bath), number(v.collector)}) {
                out += ',';
                out += cell;
            }
            out += ',';
            out += v.filterOn ? (*v.filterOn ? "on" : "off") : "";
            out += ',';
            out += v.alarm ? "yes" : "no";
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace logbook
