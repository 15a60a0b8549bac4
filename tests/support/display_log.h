// Every text the emulated display showed while a long screen ran (draining,
// filling, a live editor), beyond the screen history the backend keeps:
// recordDisplay is called from the periodic-tasks hook a test installs.
#pragma once

#include "platform/cp437.h"
#include "platform/screen.h"

#include <algorithm>
#include <string>
#include <vector>

// Lines 1 and 2 of the display on the widget fixture's front panel, in
// order, each time one of them changed.
inline std::vector<std::string> displayed;
inline std::string lastDisplayed[2];

inline void clearDisplayLog() {
    displayed.clear();
    lastDisplayed[0].clear();
    lastDisplayed[1].clear();
}

inline void recordDisplay() {
    for (int line = 0; line < 2; ++line) {
        const std::string text = cp437ToUtf8(screenRowBytes(6 + line).substr(11, 16));
        if (text == lastDisplayed[line]) continue;
        lastDisplayed[line] = text;
        displayed.push_back(text);
    }
}

inline bool displayShowed(const std::string& text) {
    for (const std::string& line : displayed)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
