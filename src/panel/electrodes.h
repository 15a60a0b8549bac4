// The level electrodes on the display: the row of electrode cells and its
// legend, shown by the level pane and by the filling and draining screens;
// and the electrode display of those screens, which alternates the two.
#pragma once

#include <cstdint>

// Which electrodes the level-control mode uses (register 164 low byte).
uint8_t electrodePattern(uint8_t levelLow);
// One cell per electrode of the pattern: a full block when its bit in
// electrodes is set (water), "O" when clear, a space when unused.
void drawElectrodeRow(uint8_t pattern, uint8_t electrodes);
// Up arrow, "23", down arrow for the electrodes of the pattern.
void drawElectrodeLegend(uint8_t pattern);

struct ElectrodeDisplayState {
    uint32_t phaseEnd = 0;  // end of the electrode display's 4-second cycle
};
extern ElectrodeDisplayState electrodeDisplayState;

// Four display cells at the current display position: three seconds of
// electrodes, one second of their legend.
void showLevelElectrodes();
