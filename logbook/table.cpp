// The table of sessions.
#include "neutralize.h"
#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace logbook {

void writeTable(std::ostream& out, const std::vector<SessionSummary>& sessions) {
    out << "date        time      device    passes  alarm\n";
    for (const SessionSummary& s : sessions) {
        // Escapes keep a caller's control bytes from reaching the terminal.
        std::string device = s.device.empty() ? std::string("-") : visibleText(utf8(s.device));
        device.resize(std::max<size_t>(device.size(), 8), ' ');
        char passes[16];
        std::snprintf(passes, sizeof passes, "%6d", s.values.passes);
        out << dateText(s) << "  " << timeText(s) << "  " << device << "  " << passes << "  "
            << (s.values.alarm ? "yes" : "no") << (s.closed ? "" : "  (cut off)") << "\n";
    }
}

}  // namespace logbook
