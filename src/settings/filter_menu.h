// The Filter branch of the controller's menu tree: the pump mode, the nine
// weekly filter programs, the motor-protection threshold, the functions of
// the two external inputs and the manual-on protection.
#pragma once

#include <array>
#include <cstdint>

// One weekly filter program as the clock memory holds it: days (bit 0
// Monday .. bit 6 Sunday, 127 every day, 0 or bit 7 never), start hour,
// start minute, end hour, end minute.
using FilterProgram = std::array<uint8_t, 5>;

// Returns when its menu is left (Esc, a hotkey unwinding, the Info screen).
void runFilterMenu();
// The program list with the day picker and the time entry.
void editFilterPrograms();
// A threshold percentage as the adjustment shows it: the sign, the
// highlighted distance from 130 and "%".
void printThresholdPercent(int percent);
// The days from line 1, column 2, and the times on line 2.
void showFilterProgram(const FilterProgram& program);
