// electrodeFaultResetPrompt: asks only while the controller reports an
// electrode fault that a reset can clear.
#include "prompts/level_prompts.h"

#include "link/command.h"
#include "link/transactions.h"
#include "prompts/reset_prompt.h"
#include "panel/display.h"
#include "panel/tones.h"

namespace {
constexpr uint8_t REG_LEVEL = 164;
constexpr uint8_t CMD_RESET_ELECTRODE_FAULT = 0x31;
constexpr uint8_t ELECTRODE_FAULT = 0x10;  // high byte

// The fault is absent, or the electrodes show a state in which the
// controller's own check reports a fault that a reset would not clear.
bool nothingToReset(uint16_t level) {
    const uint8_t low = level & 0xFF;
    const uint8_t high = level >> 8;
    if (!(high & ELECTRODE_FAULT)) return true;
    if ((low & 6) == 4 && (high & 0x01) && !(high & 0x08)) return true;
    if ((low & 6) == 6) {
        switch (high & 0x0F) {
            case 0: case 8: case 12: case 14: case 15: return false;
            default: return true;
        }
    }
    return false;
}

bool faultCleared() { return !((readRegister(REG_LEVEL) >> 8) & ELECTRODE_FAULT); }
}  // namespace

void electrodeFaultResetPrompt() {
    discardPendingKey();
    if (nothingToReset(readRegister(REG_LEVEL))) return;
    const std::string question = lcd("\fElektrodenfehler\nReset ? \bJa\b  ~\fElectrodeproblem\nreset ? \byes\b");
    if (askReset(question, 8, faultCleared) != ResetAnswer::Yes) return;
    if (nothingToReset(readRegister(REG_LEVEL))) toneDiscard();
    else sendCommand(CMD_RESET_ELECTRODE_FAULT, 0);
}
