// The 80 x 25 console screen as the program sees it: a grid of cells, each a
// code page 437 byte and an attribute byte, with a cursor, a current
// attribute and a cursor shape. The grid is the truth; the platform backend
// shows it to the user (or, in tests, nobody).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<Cell, SCREEN_COLUMNS * SCREEN_ROWS>;

struct ScreenState {
    ScreenCells cells{};
    int column = 0;  // cursor, 0-based; 80 right after writing the last column
    int row = 0;
    uint8_t attr = 0x07;
    bool cursorVisible = true;
    std::string title;
};

extern ScreenState screen;

// Writes one byte at the cursor in the current attribute and advances it:
// wraps after column 80 (when the next byte comes), '\n' goes to column 1 of the next row, '\r' to
// column 1, writing past row 25 scrolls the grid up.
void screenPut(uint8_t ch);
void screenWrite(std::string_view bytes);
// Cursor to a 0-based cell, clamped to the grid.
void screenMoveTo(int column, int row);
// Characters of one 0-based row, 80 code page 437 bytes.
std::string screenRowBytes(int row);
// The whole grid as UTF-8 text, 25 lines each ending in '\n', for tests and
// logs.
std::string screenText();
// Clears the grid to spaces in the given attribute and homes the cursor.
void screenClear(uint8_t attr);
