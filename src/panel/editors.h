// The value editors, in the controller's own editing style: a prompt, the
// value highlighted on line 2, up and down change it up to its limits, Enter
// stores, Esc leaves without storing. Each ends with one of four tones and
// sends the redraw command after every redraw of its value.
#pragma once

#include <cstdint>
#include <string_view>

// Flags the callers set before an editor runs; the editors clear them.
struct EditorFlags {
    bool stepByOne = false;      // editRegisterValue: a step is 1 unit, not 5
    bool stepByTwo = false;      // editRegisterValue: a step is 2 units
    bool allowMinute60 = false;  // editTime: 23:60 stands for the end of the day
};
extern EditorFlags editorFlags;

// editByte's flags: off below min, shown doubled, and in the bits 0x5F an
// explicit value position (display position form), 0 for the prompt's tab.
constexpr uint8_t EDIT_OFF_BELOW_MIN = 0x80;
constexpr uint8_t EDIT_DOUBLED = 0x20;
constexpr uint8_t EDIT_POSITION_BITS = 0x5F;

// The number format editRegisterValue shows a value of reg in.
void useRegisterValueFormat(int16_t min, int16_t max, uint8_t reg);
// A byte as editByte shows it at the cursor, highlighted; sets the number
// format for it.
void printByteValue(uint8_t flags, int8_t min, uint8_t max, int value);
// A controller register 8..25 in tenths (25: hundredths of m3/h, kept in
// register 143); fetched, and stored on Enter, by the editor itself.
void editRegisterValue(int16_t min, int16_t max, uint8_t reg);
// 1 when confirmed (stored at value), 0 on Esc.
uint8_t editByte(uint8_t flags, int8_t min, uint8_t max, uint8_t& value, std::string_view prompt);
// One two-digit field of a time on line 2; the other field is shown beside.
uint8_t editTimeField(uint8_t column, uint8_t otherColumn, int8_t min, int8_t max, uint8_t& value,
                      const uint8_t& other);
// Hours at column, minutes at column + 3. 0 when left from the hours.
uint8_t editTime(uint8_t column, uint8_t& hours, uint8_t& minutes, int8_t minHour);
// Text block kind 0 device name, 1 dialling prefix, 2 phone number.
uint8_t editText(int kind, std::string_view prompt);
