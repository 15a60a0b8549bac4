// The Niveauregler branch (model 4 only): automatic topping-up, filling the
// pool for a chosen time, the level-control type, its times, the live
// sensitivity, the fill-time stop and the overfill alarm.
#pragma once

#include <cstdint>

// Offers to reset a fill-time error, then runs the branch menu until it is
// left. The main loop has offered the electrode-fault reset before.
void runLevelControlMenu();
// The sensitivity 0..10 as the editor shows it at the cursor: " 0" at
// neutral (5), else the sign and the distance from it, highlighted.
void printSensitivity(uint8_t s);
