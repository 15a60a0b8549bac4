// The Filter branch's pieces that other screens use as well: the motor
// current in amperes and the motor-protection reset prompt (the main loop
// and the Info screen run it while the protection has tripped).
#pragma once

#include <cstdint>

// A raw current value as amperes with one decimal and "A".
void showMotorCurrent(uint16_t raw);
// Offers to reset the tripped motor protection; ends by itself once the
// trip has cleared.
void motorProtectionResetPrompt();
