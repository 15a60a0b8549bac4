// The "Statistik" entry of the System menu: the pages of the controller's
// operating counters, the date of the last reset, the collector flow used
// for the energy figure, and the reset of all counters.
#pragma once

void runStatisticsMenu();
// One 32-bit minute counter (registers 128 + 2n, 129 + 2n) as days, hours
// and minutes.
void showRunningTime(int counter);
// The solar energy from its counter and the collector flow.
void showSolarEnergy();
