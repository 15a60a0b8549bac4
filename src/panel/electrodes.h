// The level electrodes on the display: the row of electrode cells and its
// legend, shown by the level pane and by the filling and draining screens.
#pragma once

#include <cstdint>

// Which electrodes the level-control mode uses (register 164 low byte).
uint8_t electrodePattern(uint8_t levelLow);
// One cell per electrode of the pattern: a full block when its bit in
// electrodes is set (water), "O" when clear, a space when unused.
void drawElectrodeRow(uint8_t pattern, uint8_t electrodes);
// Up arrow, "23", down arrow for the electrodes of the pattern.
void drawElectrodeLegend(uint8_t pattern);
