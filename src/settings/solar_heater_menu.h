// The "Solarheizung" branch: the solar heater's mode, pool limit, switch-on
// difference, regulators, filter interlock, pool cooling, collector
// protections, alarms and the calibration of both sensors.
#pragma once

// Returns when its menu yields 255. The main menu opens it only when a solar
// heater is fitted.
void runSolarHeaterMenu();
