// When the next scheduled change comes, worked out from the schedule copies
// in clock memory and the controller's clock: the filter programs' next
// switching time and the next automatic backwash.
#pragma once

// pumpOn: the pump runs by its program and the end of its period is wanted;
// otherwise the next start.
void showNextSwitchTime(bool pumpOn);
void showNextBackwash();
