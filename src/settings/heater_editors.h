// What the caloric and the solar heater branches both edit: a temperature,
// a byte of a register, the switch-on test and the sensor calibration.
#pragma once

#include <cstdint>
#include <string_view>

// A temperature register in tenths, stepped by 0.5, 0.2 or 0.1 degrees.
enum class TemperatureStep { Half, Fifth, Tenth };
void editTemperature(uint8_t reg, int16_t min, int16_t max, TemperatureStep step = TemperatureStep::Half);
// Edits the low or the high byte of a register and writes the whole register
// back, so the other byte stays as it was.
void editRegisterByte(uint8_t reg, bool highByte, uint8_t min, uint8_t max, std::string_view prompt);

// The switch-on test sub-menu on the given menu: duration and interval in the
// test register, and what the test switches on in register 6 from bitOffset.
void editSwitchOnTest(uint8_t reg, std::string_view menu, uint8_t bitOffset);

enum class Sensor : uint8_t { Pool, Collector };
// A broken or shorted sensor is reported; otherwise its offset is edited
// beside the corrected temperature.
void calibrateSensor(Sensor sensor);
