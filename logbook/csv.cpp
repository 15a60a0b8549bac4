// One CSV row per pass.
#include "neutralize.h"
#include "pass_values.h"
#include "reports.h"

#include <cstdio>

namespace logbook {
namespace {

// The order must match the pane index k in pass.panes, because each name heads that pane's two
// columns ("name 1", "name 2").
constexpr const char* PANE_NAMES[PANES] = {"filter", "backwash", "heating", "solar", "sensors", "level", "system"};

// An absent value gives an empty cell. Otherwise one decimal is kept: 21.46 gives "21.5" and -3
// gives "-3.0".
std::string number(const std::optional<double>& value) {
    if (!value) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

}  // namespace

void writeCsv(std::ostream& out, const std::vector<SessionSummary>& sessions) {
    // The UTF-8 byte order mark lets spreadsheet programs detect the encoding, and rows end in
    // CRLF as CSV usually does.
    out << "\xEF\xBB\xBF" "date,time,device,pass";
    for (const char* pane : PANE_NAMES) out << ',' << pane << " 1," << pane << " 2";
    out << ",bath,collector,filter pump,alarm,cut off\r\n";
    // passLines is flat: pane k, line j of a pass starts at (2k + j) * PANE_WIDTH within that
    // pass's block.
    constexpr size_t PASS_BYTES = static_cast<size_t>(PANES) * 2 * PANE_WIDTH;
    std::string row;
    // One LogPass and one row string are reused for every row, so their buffers are not allocated
    // again for each pass.
    LogPass pass;
    for (const SessionSummary& s : sessions) {
        const std::string start = dateText(s) + "," + timeText(s) + "," + csvField(utf8(s.device)) + ",";
        const char* end = s.closed ? ",no\r\n" : ",yes\r\n";
        int passNumber = 0;
        // Trailing bytes that do not fill a whole pass are never turned into a row.
        for (size_t at = 0; at + PASS_BYTES <= s.passLines.size(); at += PASS_BYTES) {
            for (int k = 0; k < PANES; ++k)
                for (int j = 0; j < 2; ++j)
                    pass.panes[k][j].assign(s.passLines, at + static_cast<size_t>((2 * k + j) * PANE_WIDTH), PANE_WIDTH);
            const PassValues v = valuesOf(pass);
            row = start;
            // Passes are numbered from 1 within each session.
            row += std::to_string(++passNumber);
            for (const auto& pane : pass.panes) {
                for (const std::string& line : pane) {
                    row += ',';
                    row += csvField(utf8(line));
                }
            }
            // Computed numbers: a negative temperature stays a number.
            for (const std::string& cell : {number(v.bath), number(v.collector)}) {
                row += ',';
                row += cell;
            }
            row += ',';
            // An unknown filter state leaves the cell empty.
            row += v.filterOn ? (*v.filterOn ? "on" : "off") : "";
            row += ',';
            row += v.alarm ? "yes" : "no";
            row += end;
            out << row;
        }
    }
}

}  // namespace logbook
