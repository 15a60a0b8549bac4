// Console primitives: cursor, text attribute, repeated characters, frames and
// the colour scheme. Coordinates are 1-based (column, row) on 80 x 25.
#pragma once

#include <cstdint>
#include <string_view>

// The colour scheme: background in the high nibble, foreground in the low.
constexpr uint8_t ATTR_DISPLAY = 159;     // bright white on bright blue
constexpr uint8_t ATTR_HIGHLIGHT = 155;   // bright cyan on bright blue
constexpr uint8_t ATTR_HEADING = 151;     // light grey on bright blue
constexpr uint8_t ATTR_TITLE_LEFT = 135;  // light grey on dark grey
constexpr uint8_t ATTR_BANNER = 168;      // dark grey on bright green
constexpr uint8_t ATTR_ERROR_BOX = 207;   // bright white on bright red
constexpr uint8_t ATTR_ALARM = 79;        // bright white on red
constexpr uint8_t ATTR_LAMP_ON = 47;      // bright white on green
constexpr uint8_t ATTR_LAMP_OFF = 15;     // bright white on black
constexpr uint8_t ATTR_PLAIN = 7;         // light grey on black

// Cursor to (column, row), 1-based.
void gotoXY(int column, int row);
// Console byte ch, n times (0 writes nothing).
void repeatChar(uint8_t ch, uint8_t n);
// Double-line box; bits 0-6 of widthAndFlag are the inner width, bit 7 a
// top border joined to the box above. Covers width+6 columns and height+2
// rows; text inside starts at column x+3.
void drawFrame(int x, int y, uint8_t widthAndFlag, int height);

// Code page 437 bytes at the cursor in the current attribute.
void consoleWrite(std::string_view bytes);
// Text as written in the sources (UTF-8), shown in code page 437.
void consoleText(std::string_view utf8);
void setTextAttribute(uint8_t attr);
uint8_t textAttribute();
// Cursor shape: shown (while a line is edited) or hidden.
void showCursor(bool visible);

// Attribute and cursor position, taken and put back around boxes.
struct ConsoleCursor {
    uint8_t attr = ATTR_PLAIN;
    int column = 1;  // 1-based
    int row = 1;
};
ConsoleCursor saveConsoleCursor();
void restoreConsoleCursor(const ConsoleCursor& saved);
