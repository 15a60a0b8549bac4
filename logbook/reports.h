// What fernwartung-log prints: the sessions chosen and ordered, as a table,
// as CSV and as an HTML report.
#pragma once

#include "log_reader.h"

#include <string>
#include <vector>

namespace logbook {

struct Selection {
    std::string device;  // empty: every device (UTF-8, as typed)
    int since = 0;       // yyyymmdd; 0: from the start
};

// The sessions that pass the filters, oldest first (the order of the files
// and lines where the time is the same).
std::vector<LogSession> selectSessions(const std::vector<LogSession>& all, const Selection& selection);
// "2026-12-13" or 26.12.13 or 13.12.2026 to yyyymmdd; 0 when not a date.
int parseDate(const std::string& text);

std::string dateText(const LogSession& session);  // 2026-12-13
std::string timeText(const LogSession& session);  // 07:05:09

std::string sessionTable(const std::vector<LogSession>& sessions);
// RFC 4180, UTF-8 with a byte-order mark (so spreadsheets take the umlauts).
std::string csvReport(const std::vector<LogSession>& sessions);
// One self-contained page: per device a temperature chart and its sessions.
std::string htmlReport(const std::vector<LogSession>& sessions);

}  // namespace logbook
