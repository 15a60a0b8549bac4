// enterTime: hours and minutes typed as two fields, shared by the backwash,
// level control and system branches; and the run time of a drain or fill
// entered with it, with its countdown display.
#pragma once

#include <cstdint>
#include <string_view>

// Shows the text and the time on line 2, then edits the hours and the
// minutes. True with both stored; false (nothing changed) on Esc at the hours.
bool enterTime(std::string_view text, uint8_t& hours, uint8_t& minutes);

// Seconds of a drain or fill entered as hours:minutes: 0:00 runs for one
// minute, anything beyond 17:59 for 64799 s (register 38 holds 16 bits).
uint16_t runSeconds(uint8_t hours, uint8_t minutes);
// The time left as minutes, ":" and two-digit seconds at line 2, column 0.
void showTimeLeft(uint16_t seconds);
