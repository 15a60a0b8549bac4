// The Rückspülung branch: the backwash mode with its manual start, draining
// the pool through the backwash valve, and the expert settings (valve times,
// the filter-hour and weekday schedule, pulsed filter pump, valve type).
#pragma once

#include <cstdint>

// Returns when the branch menu is left (Esc or a hotkey).
void runBackwashMenu();
// The "Rückspültag(e)" entry: time, weekdays and week interval of the
// automatic backwash; writes the settings back when it is left.
void editBackwashDays();
// The "Häufigkeit" list's item for clock byte 60: 0 every week, 1 to 3
// every second to fourth week.
uint8_t weekIntervalChoice(uint8_t clockByte);
// Before draining: waits while the valve moves and has it checked when its
// position does not come up valid.
void waitForBackwashValve();
