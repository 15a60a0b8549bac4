// The controller's command register: register 0 takes a command code in its
// high byte and the argument, already shifted into the field's bit
// position, in its low byte.
#pragma once

#include <cstdint>

constexpr uint8_t CMD_REDRAWN = 0x2A;  // sent by menus and editors after every redraw

void sendCommand(uint8_t code, uint8_t argument);
