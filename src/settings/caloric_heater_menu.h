// The "Konvent. Heizung" branch: the caloric heater's mode, set temperature,
// regulator, interlocks, protections, alarms and the pool-sensor calibration.
#pragma once

// Returns when its menu yields 255.
void runCaloricHeaterMenu();
