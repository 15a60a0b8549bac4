// The table of sessions.
#include "pass_values.h"
#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace logbook {

std::string sessionTable(const std::vector<LogSession>& sessions) {
    std::string out =
        "one row per Info screen in the log (a header line and its passes)\n"
        "date        time      device    passes  alarm\n";
    for (const LogSession& s : sessions) {
        const SessionValues v = valuesOf(s);
        std::string device = s.device.empty() ? std::string("-") : s.device;
        device.resize(std::max<size_t>(device.size(), 8), ' ');
        char passes[16];
        std::snprintf(passes, sizeof passes, "%6d", v.passes);
        out += dateText(s) + "  " + timeText(s) + "  " + utf8(device) + "  " + passes + "  " +
               (v.alarm ? "yes" : "no") + "\n";
    }
    return out;
}

}  // namespace logbook
