// Every text the emulated display showed while a long screen ran (draining,
// filling, a live editor), beyond the screen history the backend keeps:
// recordDisplay is called from the periodic-tasks hook a test installs.
#pragma once

#include "platform/cp437.h"
#include "platform/screen.h"

#include <algorithm>
#include <string>
#include <vector>

// Lines 1 and 2 of the display on the widget fixture's front panel, each
// distinct text once, in the order first seen.
inline std::vector<std::string> displayed;

inline void recordDisplay() {
    for (int row : {7, 8}) {
        const std::string line = cp437ToUtf8(screenRowBytes(row - 1).substr(11, 16));
        if (std::find(displayed.begin(), displayed.end(), line) == displayed.end()) displayed.push_back(line);
    }
}

inline bool displayShowed(const std::string& text) {
    for (const std::string& line : displayed)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
