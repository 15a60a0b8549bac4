// Choosing, summarising and ordering sessions; dates and times as text.
#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace logbook {
namespace {
// 13 Dec 2026 becomes 20261213, the same yyyymmdd form that parseDate returns, so plain integer
// comparison orders days.
int dayNumber(const SessionHead& s) { return s.year * 10000 + s.month * 100 + s.day; }
// 07:05:09 becomes (7 * 60 + 5) * 60 + 9 = 25509.
int secondOfDay(const SessionHead& s) { return (s.hour * 60 + s.minute) * 60 + s.second; }

// Returns false when the range runs past the end or holds a non-digit; value then holds a partial
// number and must not be used.
bool digits(const std::string& text, size_t from, size_t count, int& value) {
    if (from + count > text.size()) return false;
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}
}  // namespace

int parseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    bool ok = false;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        ok = digits(text, 0, 4, y) && digits(text, 5, 2, m) && digits(text, 8, 2, d);
    else if (text.size() == 10 && text[2] == '.' && text[5] == '.')
        ok = digits(text, 0, 2, d) && digits(text, 3, 2, m) && digits(text, 6, 4, y);
    else if (text.size() == 8 && text[2] == '.' && text[5] == '.' && digits(text, 6, 2, y)) {
        // Two-digit years are taken as 20yy: "13.12.26" gives year 2026 and so 20261213.
        y += 2000;
        ok = digits(text, 0, 2, d) && digits(text, 3, 2, m);
    }
    // Only month 1 to 12 and day 1 to 31 are checked; anything outside these, or text matching
    // none of the three forms, gives 0.
    if (!ok || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    return y * 10000 + m * 100 + d;
}

bool chosen(const SessionHead& s, const Selection& selection) {
    // The stored device name goes through utf8() before comparing, because the selection holds the
    // name in UTF-8 as typed.
    if (!selection.device.empty() && utf8(s.device) != selection.device) return false;
    // A since of 0 sets no lower bound; otherwise the session's day must be on or after it.
    return !selection.since || dayNumber(s) >= selection.since;
}

bool earlier(const SessionHead& a, const SessionHead& b) {
    if (dayNumber(a) != dayNumber(b)) return dayNumber(a) < dayNumber(b);
    return secondOfDay(a) < secondOfDay(b);
}

std::vector<LogSession> selectSessions(const std::vector<LogSession>& all, const Selection& selection) {
    std::vector<LogSession> out;
    for (const LogSession& s : all)
        if (chosen(s, selection)) out.push_back(s);
    // stable_sort keeps sessions with the same time in their input order, which earlier() alone
    // does not decide.
    std::stable_sort(out.begin(), out.end(), earlier);
    return out;
}

SessionSummary summarize(const LogSession& session, Report report) {
    SessionSummary summary;
    // Assigning through the base reference copies only the SessionHead fields; values and
    // passLines are filled below.
    static_cast<SessionHead&>(summary) = session;
    summary.file.clear();  // no report names it; kept per session it would cost more than the rest
    summary.values = valuesOf(session);
    if (report == Report::CSV) {
        // Sized for two lines per pane, each padded to PANE_WIDTH bytes.
        summary.passLines.reserve(session.passes.size() * PANES * 2 * PANE_WIDTH);
        for (const LogPass& pass : session.passes)
            for (const auto& pane : pass.panes)
                for (const std::string& line : pane) {
                    // Each line is cut or space-padded to exactly PANE_WIDTH bytes, so a reader
                    // can slice passLines at fixed offsets.
                    std::string fixed = line.substr(0, PANE_WIDTH);
                    fixed.resize(PANE_WIDTH, ' ');
                    summary.passLines += fixed;
                }
    }
    return summary;
}

std::string dateText(const SessionHead& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", s.year, s.month, s.day);
    return text;
}

std::string timeText(const SessionHead& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s.hour, s.minute, s.second);
    return text;
}

}  // namespace logbook
