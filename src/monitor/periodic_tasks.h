// The once-a-second work of every key-wait loop: the connection timer, the
// status lamps and the status line, the cached controller status, and the
// switch to the Info screen after five idle minutes.
#pragma once

// Safe to call as often as wanted; works at most once per second.
void handle_timed_activities();
