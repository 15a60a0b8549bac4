// The Niveauregler branch (model 4 only): automatic topping-up, filling the
// pool for a chosen time, the level-control type, its times, the live
// sensitivity, the fill-time stop and the overfill alarm.
#pragma once

// Offers to reset a fill-time error, then runs the branch menu until it is
// left. The main loop has offered the electrode-fault reset before.
void runLevelControlMenu();
