// When the next scheduled change comes, worked out from the schedule copies
// in clock memory and the controller's clock: the filter programs' next
// switching time and the next automatic backwash.
#pragma once

#include <cstdint>

// pumpOn: the pump runs by its program and the end of its period is wanted;
// otherwise the next start.
void showNextSwitchTime(bool pumpOn);
void showNextBackwash();
// Filter minutes until the filter-hour interval is reached; 0 once it is.
int16_t filterMinutesToBackwash(uint8_t intervalHours, uint16_t filterMinutes);
