// Keyboard and menu state shared by the key reader, the menus, the editors
// and the main loop: pending steps, the editors' key modes, the hotkey that
// unwinds the menus, and whether the Info key is honoured.
#pragma once

#include <cstdint>

struct KeyboardState {
    int8_t stepCount = 0;        // up/down steps not yet taken by a screen
    bool fastSteps = false;      // Page Up/Down move by 5 (numeric editors)
    bool rightIsEnter = false;   // the right arrow confirms (time, text editors)
    uint8_t hotkeyTarget = 0;    // main-menu index to open next
    bool hotkeyPending = false;  // a hotkey unwinds the menus to the main menu
    bool infoAllowed = false;    // the Info key opens the Info screen
};
extern KeyboardState keyboardState;
