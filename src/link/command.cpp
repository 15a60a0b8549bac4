// sendCommand: one write to the command register.
#include "link/command.h"

#include "link/transactions.h"

namespace {
constexpr uint8_t COMMAND_REGISTER = 0;
}  // namespace

void sendCommand(uint8_t code, uint8_t argument) {
    writeRegister(COMMAND_REGISTER, static_cast<uint16_t>(code << 8 | argument));
}
