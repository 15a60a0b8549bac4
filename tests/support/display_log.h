// Every text the emulated display showed while a long screen ran (draining,
// filling, a live editor), beyond the screen history the backend keeps:
// recordDisplay is called from the periodic-tasks hook a test installs.
#pragma once

#include "console/console.h"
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

// A display line (0 or 1) as the user reads it, the highlighted cells
// (the value under edit) between « and ».
inline std::string markedDisplayLine(int line) {
    std::string out;
    bool lit = false;
    for (int column = 11; column < 27; ++column) {
        const Cell& cell = screen.cells[static_cast<size_t>((6 + line) * SCREEN_COLUMNS + column)];
        const bool highlighted = cell.attr == ATTR_HIGHLIGHT;
        if (highlighted != lit) out += highlighted ? "«" : "»";
        lit = highlighted;
        out += cp437ToUtf8(std::string(1, static_cast<char>(cell.ch)));
    }
    if (lit) out += "»";
    return out;
}

// Each display line, marked, each time it changed: what the user saw step
// by step. recordMarkedDisplay goes into the periodic-tasks hook, which every
// editor runs on each of its turns.
inline std::vector<std::string> markedLines[2];

inline void clearMarkedDisplay() {
    markedLines[0].clear();
    markedLines[1].clear();
}

inline void recordMarkedDisplay() {
    for (int line = 0; line < 2; ++line) {
        const std::string text = markedDisplayLine(line);
        if (markedLines[line].empty() || markedLines[line].back() != text) markedLines[line].push_back(text);
    }
}
