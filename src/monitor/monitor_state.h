// State the status monitor's units share: whether the Info screen runs (the
// periodic tasks leave it alone then) and the periodic tasks' clocks.
#pragma once

#include <cstdint>

struct MonitorState {
    bool inInfoScreen = false;
    // Never run is a state of its own: a clock that starts at the connection
    // reads 0 there, which must not look like a run a moment ago.
    bool tasksHaveRun = false;
    uint32_t lastTaskRun = 0;        // last run of the periodic tasks past the 1-second gate
    uint32_t electrodePhaseEnd = 0;  // end of the electrode display's 4-second cycle
    bool refreshed = false;              // a full refresh has run ...
    uint32_t refreshedConnectStart = 0;  // ... for the connection made at this time
};
extern MonitorState monitorState;
