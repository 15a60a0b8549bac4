// enterTime: hours and minutes typed as two fields, shared by the backwash,
// level control and system branches.
#pragma once

#include <cstdint>
#include <string_view>

// Shows the text and the time on line 2, then edits the hours and the
// minutes. True with both stored; false (nothing changed) on Esc at the hours.
bool enterTime(std::string_view text, uint8_t& hours, uint8_t& minutes);
