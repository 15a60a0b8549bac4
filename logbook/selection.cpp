// Choosing and ordering sessions; dates and times as text.
#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace logbook {
namespace {
int dayNumber(const LogSession& s) { return s.year * 10000 + s.month * 100 + s.day; }
int secondOfDay(const LogSession& s) { return (s.hour * 60 + s.minute) * 60 + s.second; }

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
        y += 2000;
        ok = digits(text, 0, 2, d) && digits(text, 3, 2, m);
    }
    if (!ok || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    return y * 10000 + m * 100 + d;
}

std::vector<LogSession> selectSessions(const std::vector<LogSession>& all, const Selection& selection) {
    std::vector<LogSession> chosen;
    for (const LogSession& s : all) {
        if (!selection.device.empty() && utf8(s.device) != selection.device) continue;
        if (selection.since && dayNumber(s) < selection.since) continue;
        chosen.push_back(s);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const LogSession& a, const LogSession& b) {
        if (dayNumber(a) != dayNumber(b)) return dayNumber(a) < dayNumber(b);
        return secondOfDay(a) < secondOfDay(b);
    });
    return chosen;
}

std::string dateText(const LogSession& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", s.year, s.month, s.day);
    return text;
}

std::string timeText(const LogSession& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s.hour, s.minute, s.second);
    return text;
}

}  // namespace logbook
