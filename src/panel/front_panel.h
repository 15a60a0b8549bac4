// The picture of the controller's front: the display box and the five key
// boxes, with the indicator lamp.
#pragma once

#include <cstdint>

// Panel origin of the emulated display (its line 1, column 0).
constexpr int PANEL_DISPLAY_COLUMN = 12;
constexpr int PANEL_DISPLAY_ROW = 7;
// The indicator lamp, dark unless the Info screen lights it.
constexpr int PANEL_LAMP_COLUMN = 19;
constexpr int PANEL_LAMP_ROW = 19;

// Background is a 4-bit colour: 9 bright blue normally, 8 dark grey while
// the Info screen runs.
void drawPanel(uint8_t background);
