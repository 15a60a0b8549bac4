// State the status monitor's units share: whether the Info screen runs (the
// periodic tasks leave it alone then), the periodic tasks' clocks, which view
// the panes show, and the weekday names the panes and the look-ahead print.
#pragma once

#include <cstdint>
#include <string_view>

struct MonitorState {
    bool inInfoScreen = false;
    // Never run is a state of its own: a clock that starts at the connection
    // reads 0 there, which must not look like a run a moment ago.
    bool tasksHaveRun = false;
    uint32_t lastTaskRun = 0;        // last run of the periodic tasks past the 1-second gate
    bool refreshed = false;              // a full refresh has run ...
    uint32_t refreshedConnectStart = 0;  // ... for the connection made at this time
};
extern MonitorState monitorState;

struct InfoPaneState {
    // Which of a pane's two views a pass shows: the alarm or detail view
    // (1) or the other (0).
    uint8_t infoPhase = 1;
};
extern InfoPaneState infoPaneState;

// Items 0..6 Monday to Sunday, 7 "??".
extern const std::string_view WEEKDAY_NAMES;
