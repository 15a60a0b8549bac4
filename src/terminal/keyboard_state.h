// Keyboard and menu state shared between the connection cycle and the menus:
// where the main menu opens next and whether the Info key is honoured.
#pragma once

#include <cstdint>

struct KeyboardState {
    uint8_t hotkeyTarget = 0;    // main-menu index to open next
    bool hotkeyPending = false;  // a hotkey unwinds the menus to the main menu
    bool infoAllowed = false;    // the Info key opens the Info screen
};
extern KeyboardState keyboardState;
