// Console primitives on the screen grid.
#include "console/console.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <algorithm>

// Converts the 1-based (column, row) to the 0-based position that screenMoveTo takes, so (1, 1)
// lands on (0, 0).
void gotoXY(int column, int row) { screenMoveTo(column - 1, row - 1); }

void repeatChar(uint8_t ch, uint8_t n) {
    for (int i = 0; i < n; ++i) screenPut(ch);
}

void drawFrame(int x, int y, uint8_t widthAndFlag, int height) {
    // The caller's attribute and cursor are saved first and put back at the end, so drawing a
    // frame never moves the caller's text position or colour.
    ConsoleCursor saved = saveConsoleCursor();
    const uint8_t width = widthAndFlag & 0x7F;
    // With bit 7 set (for example 0x8A: width 10), the top row uses the joined corner bytes in
    // place of the plain ones, so the frame meets the box above.
    const bool joinedTop = (widthAndFlag & 0x80) != 0;
    // The frame takes the current background with a light grey line.
    setTextAttribute(static_cast<uint8_t>((saved.attr & 0xF0) | 0x07));

    gotoXY(x, y);
    screenPut(' ');
    screenPut(joinedTop ? 0xCC : 0xC9);
    // Each row is a space, a corner, width+2 line bytes, a corner and a space, so it covers
    // width+6 columns; a width of up to 127 keeps width+2 within uint8_t.
    repeatChar(0xCD, static_cast<uint8_t>(width + 2));
    screenPut(joinedTop ? 0xB9 : 0xBB);
    screenPut(' ');
    for (int r = 1; r <= height; ++r) {
        gotoXY(x, y + r);
        screenPut(' ');
        screenPut(0xBA);
        repeatChar(' ', static_cast<uint8_t>(width + 2));
        screenPut(0xBA);
        screenPut(' ');
    }
    gotoXY(x, y + height + 1);
    screenPut(' ');
    screenPut(0xC8);
    repeatChar(0xCD, static_cast<uint8_t>(width + 2));
    screenPut(0xBC);
    screenPut(' ');

    restoreConsoleCursor(saved);
}

void consoleWrite(std::string_view bytes) { screenWrite(bytes); }
void consoleText(std::string_view utf8) { screenWrite(oem(utf8)); }
void setTextAttribute(uint8_t attr) { screen.attr = attr; }
uint8_t textAttribute() { return screen.attr; }
void showCursor(bool visible) { screen.cursorVisible = visible; }

ConsoleCursor saveConsoleCursor() {
    // The column is clamped to the last one and both values are shifted to 1-based for gotoXY. A
    // column index of 80 on an 80-column screen is saved as column 80, which restores to index 79.
    return ConsoleCursor{screen.attr, std::min(screen.column, SCREEN_COLUMNS - 1) + 1, screen.row + 1};
}

void restoreConsoleCursor(const ConsoleCursor& saved) {
    screen.attr = saved.attr;
    gotoXY(saved.column, saved.row);
}
