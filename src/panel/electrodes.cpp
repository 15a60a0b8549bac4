// The electrode row and legend, and the electrode display that alternates them.
#include "panel/electrodes.h"

#include "link/transactions.h"
#include "panel/display.h"
#include "platform/platform.h"
#include "platform/state_reset.h"

ElectrodeDisplayState electrodeDisplayState;

namespace {
constexpr uint8_t WET = 0xFF;  // full block
constexpr uint8_t DRY = 0xDB;  // shown as "O"
constexpr uint8_t UP_ARROW = 0x00;
constexpr uint8_t DOWN_ARROW = 0x07;
// With the legend's 1000 ms taken from the end, each 4000 ms cycle shows the row for 3000 ms.
constexpr uint32_t ELECTRODE_CYCLE_MS = 4000;
constexpr uint32_t LEGEND_MS = 1000;

ResetRegistration resetElectrodeDisplay([] { electrodeDisplayState = ElectrodeDisplayState{}; });
}  // namespace

// Bits 1 and 2 choose the cells: 4 gives 9 (cells 0 and 3), 2 gives 17 (cell 0 plus the stop bit
// 0x10), and 0 or 6 give 15 (cells 0 to 3).
uint8_t electrodePattern(uint8_t levelLow) {
    switch (levelLow & 0x06) {
        case 4: return 9;   // top and bottom electrode
        case 2: return 17;  // one electrode
        default: return 15;
    }
}

// Pattern bit i decides cell i, and electrode bit i shifts along with it, so pattern 9 shows a
// cell, two spaces and a cell, while pattern 17 stops after one cell and pads to four.
void drawElectrodeRow(uint8_t pattern, uint8_t electrodes) {
    uint8_t p = pattern;
    uint8_t h = electrodes;
    do {
        if (p & 1) putLcdChar((h & 1) ? WET : DRY);
        else putLcdChar(' ');
        h >>= 1;
        if (p & 0x10) {
            printText("   ");
            return;
        }
        p >>= 1;
    } while (p != 0);
}

void drawElectrodeLegend(uint8_t pattern) {
    putLcdChar((pattern & 1) ? UP_ARROW : ' ');
    printText((pattern & 2) ? "23" : "  ");
    putLcdChar((pattern & 8) ? DOWN_ARROW : ' ');
}

void showLevelElectrodes() {
    const uint32_t now = timeMs();
    if (electrodeDisplayState.phaseEnd < now) electrodeDisplayState.phaseEnd = now + ELECTRODE_CYCLE_MS;
    // The low byte holds the mode bits, and bits 8 to 11 hold the wet electrodes.
    const uint16_t level = readRegister(164);
    const uint8_t pattern = electrodePattern(static_cast<uint8_t>(level));
    if (now < electrodeDisplayState.phaseEnd - LEGEND_MS)
        drawElectrodeRow(pattern, static_cast<uint8_t>((level >> 8) & 0x0F));
    else
        drawElectrodeLegend(pattern);
}
