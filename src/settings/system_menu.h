// The System branch: controller Auto/Aus, the universal output, the user
// mode with its pin code, the controller's clock and date, the user
// interface, protection and alarm, remote alarming; it opens the statistics
// and the connectors branches.
#pragma once

#include <cstdint>
#include <string_view>

// The branch itself; the main menu runs uniInputAlarmResetPrompt before it.
// Returns when its menu yields 255, or at once after a wrong pin (with the
// main menu set to reopen on Filter).
void runSystemMenu();

// Two two-digit numbers, first in the low byte. False on Esc. For the
// "new pin" text result is the entered value; for any other text 0xFFFF
// when it matches pin or the master pin, else 0.
bool enterPincode(std::string_view text, uint16_t pin, uint16_t& result);

// "Datum stellen": day, month and year with the weekday they fall on.
void enterDate();
