// The day picker of the filter programs and of the backwash days: seven
// two-letter fields, Monday to Sunday, the cursor's field highlighted; a step
// toggles the day, Enter moves on, Esc moves back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "Mo_Di_Mi_Do_Fr_Sa_So_??~Mo_Tu_We_Th_Fr_Sa_Su_??": the days by name.
const std::string& dayNames();

// The seven fields at the cursor, the field of cursor highlighted (-1:
// none).
void printDays(uint8_t days, int cursor);
// Days: bit 0 Monday .. bit 6 Sunday. True when the cursor passed Sunday
// (days := the picked days); false when left at Monday, and then the picked
// days are kept only with keepWhenLeft. With rightIsEnter the right arrow
// moves on as Enter does.
bool pickDays(uint8_t& days, std::string_view prompt, bool rightIsEnter, bool keepWhenLeft);
