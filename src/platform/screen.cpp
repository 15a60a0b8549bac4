// The screen grid: writing, cursor movement and scrolling.
#include "platform/screen.h"

#include "platform/cp437.h"
#include "platform/state_reset.h"

#include <algorithm>

ScreenState screen;

namespace {
// Registered with the state resets, so resetProgramState puts the grid, cursor, attribute, cursor
// shape and title back to ScreenState's start values before each run.
ResetRegistration resetScreen([] { screen = ScreenState{}; });

// Every row moves up by one, 80 cells at a time, and the freed bottom row is filled in the current
// attribute rather than the default 0x07.
void scrollUp() {
    std::copy(screen.cells.begin() + SCREEN_COLUMNS, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - SCREEN_COLUMNS, screen.cells.end(), Cell{' ', screen.attr});
}

void newLine() {
    screen.column = 0;
    // Only a newline on the last row scrolls; elsewhere the row just advances, so row stays within
    // 0 to 24.
    if (screen.row == SCREEN_ROWS - 1)
        scrollUp();
    else
        ++screen.row;
}
}  // namespace

void screenPut(uint8_t ch) {
    if (ch == '\n') {
        newLine();
        return;
    }
    if (ch == '\r') {
        screen.column = 0;
        return;
    }
    // The wrap is deferred until the next byte, so that writing the last cell
    // of the screen does not scroll it.
    if (screen.column >= SCREEN_COLUMNS) newLine();
    // Column is below 80 here, because a column of 80 left by the previous byte was wrapped just
    // above.
    screen.cells[screen.row * SCREEN_COLUMNS + screen.column] = Cell{ch, screen.attr};
    ++screen.column;
}

void screenWrite(std::string_view bytes) {
    for (char c : bytes) screenPut(static_cast<uint8_t>(c));
}

void screenMoveTo(int column, int row) {
    // Clamping to 79 means a move can never leave the cursor in the deferred-wrap column 80; only
    // writing the last cell does.
    screen.column = std::clamp(column, 0, SCREEN_COLUMNS - 1);
    screen.row = std::clamp(row, 0, SCREEN_ROWS - 1);
}

std::string screenRowBytes(int row) {
    std::string out;
    if (row < 0 || row >= SCREEN_ROWS) return out;
    for (int c = 0; c < SCREEN_COLUMNS; ++c) out += static_cast<char>(screen.cells[row * SCREEN_COLUMNS + c].ch);
    return out;
}

std::string screenText() {
    std::string out;
    for (int r = 0; r < SCREEN_ROWS; ++r) out += cp437ToUtf8(screenRowBytes(r)) + "\n";
    return out;
}

// The current attribute is left as it was; only the cells take the given one.
void screenClear(uint8_t attr) {
    screen.cells.fill(Cell{' ', attr});
    screen.column = 0;
    screen.row = 0;
}
