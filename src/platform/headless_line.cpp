// The line of an unattended run's report.
#include "platform/headless_line.h"

#include <cstdint>
#include <cstdio>

// The stamp is exactly 20 characters, including its trailing space.
std::string headlessLine(const LocalDateTime& t, const std::string& utf8Text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string line = stamp;
    bool afterBreak = false;
    for (char c : utf8Text) {
        if (c == '\n' || c == '\r') {
            // Consecutive breaks add only one space. afterBreak then drops the leading blanks of
            // the next line.
            if (!line.empty() && line.back() != ' ') line += ' ';
            afterBreak = true;
        } else if (!(afterBreak && c == ' ')) {
            // Other control bytes become spaces. UTF-8 bytes of 0x80 and above pass through.
            line += static_cast<uint8_t>(c) < 0x20 ? ' ' : c;
            afterBreak = false;
        }
    }
    while (line.size() > 20 && line.back() == ' ') line.pop_back();
    return line;
}
