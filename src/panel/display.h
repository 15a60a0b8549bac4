// The emulated two-line, sixteen-column controller display: its state, the
// one character routine every display text goes through (control codes,
// clipping, the display's own character codes) and the text, number and
// time printers built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DisplayState {
    int originColumn = 1;  // console column and row of line 1, column 0 (1-based)
    int originRow = 6;
    // Bit 6 line 2; bits 0-5 column. Any of 0x80, 0x20, 0x10: off the display.
    uint8_t lcdPos = 0;
    uint8_t valueSlot = 0x40;  // where an editor prints its value (\t)
    bool highlightOn = false;
};
extern DisplayState displayState;

// How printNumber and printTwoDigits lay out a value. Set by the editor
// that prints, cleared again when it ends.
struct NumberFormat {
    bool decimalPoint = false;
    bool twoDecimals = false;
    bool signColumn = false;
    bool fourDigits = false;
    bool doubled = false;      // printTwoDigits shows twice the byte
    bool threeDigits = false;  // printTwoDigits shows three digits
};
extern NumberFormat numberFormat;

// Display texts are written in the sources as UTF-8 and turned into the
// display's encoding: ä ö ü Ä Ö Ü as 1..6, ° 0xB0, ß 0xDF, ↓ 7, █ 0xFF.
std::string lcd(std::string_view utf8);

void setLcdOrigin(int column, int row);
void putLcdChar(uint8_t byte);
// Line 0 is the display's first line; for the Info panes any further line
// is a console row further down. A pos of 0x40 or more names line 2 itself.
void moveLcd(uint8_t pos, uint8_t line);
void clearLcd();
// Language section chosen by the display settings, printed up to NUL, "_"
// or "~".
void printText(std::string_view text);
// Item n of the language section.
void printItem(std::string_view text, int n);
// Its text, whole, however much of it the display has room for.
std::string_view itemText(std::string_view text, int n);
// The console's code page character the display shows for a display byte.
uint8_t lcdGlyph(uint8_t byte);
void padLine();
// What the display shows on line 0 or 1: its 16 cells in the console's code
// page.
std::string lcdLineText(int line);
// The console cursor back to the display's origin, position 0: where every
// screen leaves it after drawing.
void homeLcd();

void printNumber(int16_t value);
void printTwoDigits(uint8_t b);
void printTenths(uint8_t b);
void printTime(uint8_t hours, uint8_t minutes);
void printDate(uint8_t day, uint8_t month, uint8_t year);
uint16_t minutesOf(uint8_t hours, uint8_t minutes);
void printDuration(int16_t v);
