// Clearing the controller's statistics counters and stamping the date from
// which they count again.
#include "link/transactions.h"
#include "session/session.h"

#include <array>

namespace {
constexpr uint8_t STATISTICS_SINCE = 0x91;  // packed date; 0: the controller keeps none
}  // namespace

void resetStatistics() {
    for (int reg = 0x87; reg >= 0x80; --reg) writeRegister(static_cast<uint8_t>(reg), 0);
    for (uint8_t reg : std::array<uint8_t, 3>{0x8C, 0x8D, 0x8E}) writeRegister(reg, 0);
    // Only the VELMORA has these two counters.
    if (deviceIdentity.deviceModel == MODEL_VELMORA) {
        writeRegister(0xA2, 0);
        writeRegister(0xA3, 0);
    }
    if (readRegister(STATISTICS_SINCE) != 0) writeRegister(STATISTICS_SINCE, packedClockDate());
}
