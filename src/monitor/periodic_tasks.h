// The once-a-second work of every key-wait loop: the connection timer, the
// status lamps and the status line, the cached controller status, and the
// switch to the Info screen after five idle minutes. Also the electrode
// display that the filling and draining screens show.
#pragma once

// Safe to call as often as wanted; works at most once per second.
void handle_timed_activities();
// Four display cells at the current display position: three seconds of
// electrodes, one second of their legend.
void showLevelElectrodes();
