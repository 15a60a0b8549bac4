// What fernwartung-log prints: the sessions chosen and ordered, as a table,
// as CSV and as an HTML report. The reports work on summaries, so a run
// keeps per session only what its report needs, not the session's passes.
#pragma once

#include "log_reader.h"
#include "pass_values.h"

#include <ostream>
#include <string>
#include <vector>

namespace logbook {

struct Selection {
    std::string device;  // empty: every device (UTF-8, as typed)
    int since = 0;       // yyyymmdd; 0: from the start
};

bool chosen(const SessionHead& session, const Selection& selection);
// Oldest first; where the time is the same, the order of the files and
// lines (a stable sort keeps it).
bool earlier(const SessionHead& a, const SessionHead& b);
// The sessions that pass the filters, in that order.
std::vector<LogSession> selectSessions(const std::vector<LogSession>& all, const Selection& selection);
// "2026-12-13" or 26.12.13 or 13.12.2026 to yyyymmdd; 0 when not a date.
int parseDate(const std::string& text);

std::string dateText(const SessionHead& session);  // 2026-12-13
std::string timeText(const SessionHead& session);  // 07:05:09

enum class Report { TABLE, CSV, HTML };

// A session as the reports need it: its header (without the file name),
// its values and, for CSV, its passes' display lines as they were logged
// (per pass the fourteen lines of PANE_WIDTH bytes, pane by pane), which is
// less than the rows they become.
struct SessionSummary : SessionHead {
    SessionValues values;
    std::string passLines;
};
SessionSummary summarize(const LogSession& session, Report report);
// Each of these writes the whole report; the caller checks the stream.
void writeTable(std::ostream& out, const std::vector<SessionSummary>& sessions);
// RFC 4180, UTF-8 with a byte-order mark (so spreadsheets take the umlauts);
// one row per pass.
void writeCsv(std::ostream& out, const std::vector<SessionSummary>& sessions);
// One self-contained page: per device a temperature chart and its sessions.
void writeHtml(std::ostream& out, const std::vector<SessionSummary>& sessions);

}  // namespace logbook
