// What a logged pass says in numbers: the bath and collector temperatures,
// whether the filter pump runs, whether any pane shows an alarm.
#pragma once

#include "log_reader.h"

#include <optional>
#include <string_view>

namespace logbook {

struct PassValues {
    std::optional<double> bath;       // °C; none when the sensor pane shows a fault
    std::optional<double> collector;  // °C
    std::optional<bool> filterOn;     // the filter pane's "Ein: " / "Aus: "
    bool alarm = false;               // an alarm word or a sensor fault in any pane
};

PassValues valuesOf(const LogPass& pass);
// Whether one display line shows an alarm word or a sensor fault.
bool showsAlarm(std::string_view line);

// A session in one line of values: its passes' alarm, and the temperatures
// of its last pass that shows them.
struct SessionValues {
    int passes = 0;
    bool alarm = false;
    std::optional<double> bath, collector;
};
SessionValues valuesOf(const LogSession& session);

}  // namespace logbook
