// Values read from the panes' display lines.
#include "pass_values.h"

#include <limits>
#include <string_view>

namespace logbook {
namespace {

constexpr int FILTER_PANE = 0;
constexpr int SENSOR_PANE = 4;

// "Bad=26.5°", "Kol=-12.0°", "Bad=- 0.5°": tenths after the label.
std::optional<double> temperature(std::string_view line, std::string_view label) {
    // The line must start with the label exactly; any other text yields no value.
    if (line.substr(0, label.size()) != label) return std::nullopt;
    size_t i = label.size();
    bool negative = false;
    // The sign comes before any spaces, so "Bad=- 0.5°" is read as negative, the space is skipped
    // and 0.5 is parsed.
    if (i < line.size() && line[i] == '-') {
        negative = true;
        ++i;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    // Tenths, checked: digits beyond what an int holds are not a value.
    int tenths = 0;
    int digits = 0;
    auto shift = [&](char digit) {
        const int d = digit - '0';
        // Stops before tenths * 10 + d would pass INT_MAX, so an overlong run of digits yields no
        // value and no overflow.
        if (tenths > (std::numeric_limits<int>::max() - d) / 10) return false;
        tenths = tenths * 10 + d;
        return true;
    };
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        if (!shift(line[i++])) return std::nullopt;
        ++digits;
    }
    // Exactly one digit after the point is taken as the tenths, and whatever follows it (the
    // degree sign) is ignored: "26.5°" gives 265 tenths, which is 26.5.
    if (digits == 0 || i + 1 >= line.size() || line[i] != '.' || line[i + 1] < '0' || line[i + 1] > '9' ||
        !shift(line[i + 1]))
        return std::nullopt;
    return (negative ? -tenths : tenths) / 10.0;
}

}  // namespace

bool showsAlarm(std::string_view line) {
    for (std::string_view word : {"ALARM", "A L A R M", "UNTERBROCHEN", "KURZSCHLUSS"})
        if (line.find(word) != std::string_view::npos) return true;
    return false;
}

PassValues valuesOf(const LogPass& pass) {
    PassValues v;
    v.bath = temperature(pass.panes[SENSOR_PANE][0], "Bad=");
    v.collector = temperature(pass.panes[SENSOR_PANE][1], "Kol=");
    const std::string& filter = pass.panes[FILTER_PANE][1];
    // A line with neither prefix leaves filterOn empty.
    if (filter.rfind("Ein: ", 0) == 0) v.filterOn = true;
    else if (filter.rfind("Aus: ", 0) == 0) v.filterOn = false;
    for (const auto& pane : pass.panes)
        for (const std::string& line : pane)
            if (showsAlarm(line)) v.alarm = true;
    return v;
}

SessionValues valuesOf(const LogSession& session) {
    SessionValues s;
    s.passes = static_cast<int>(session.passes.size());
    for (const LogPass& pass : session.passes) {
        const PassValues v = valuesOf(pass);
        s.alarm = s.alarm || v.alarm;
        // A pass without a reading keeps the earlier one, so each temperature comes from the last
        // pass that shows it.
        if (v.bath) s.bath = v.bath;
        if (v.collector) s.collector = v.collector;
    }
    return s;
}

}  // namespace logbook
