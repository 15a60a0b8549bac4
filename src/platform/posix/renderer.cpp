// Grid to ANSI/VT output, changed cells only.
#include "platform/posix/renderer.h"

#include "platform/cp437.h"

namespace posix {

namespace {

// Windows colour order (bit 0 blue, bit 2 red) to ANSI order (bit 0 red,
// bit 2 blue); green stays.
int ansiColour(int nibble) {
    return ((nibble & 4) >> 2) | (nibble & 2) | ((nibble & 1) << 2);
}

}  // namespace

std::string sgrParameters(uint8_t attr) {
    int fg = attr & 0x0F;
    int bg = attr >> 4;
    int fgCode = (fg & 8 ? 90 : 30) + ansiColour(fg);
    int bgCode = (bg & 8 ? 100 : 40) + ansiColour(bg);
    return std::to_string(fgCode) + ";" + std::to_string(bgCode);
}

void Renderer::invalidate() {
    valid_ = false;
    attr_ = -1;
    column_ = -1;
    row_ = -1;
    cursorShown_ = -1;
}

void Renderer::moveTo(int column, int row, std::string& out) {
    if (column == column_ && row == row_) return;
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    column_ = column;
    row_ = row;
}

void Renderer::render(const ScreenCells& cells, int column, int row, bool cursorVisible, std::string& out) {
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const Cell& cell = cells[r * SCREEN_COLUMNS + c];
            Cell& seen = shown_[r * SCREEN_COLUMNS + c];
            if (valid_ && cell == seen) continue;
            moveTo(c, r, out);
            if (cell.attr != attr_) {
                out += "\x1b[" + sgrParameters(cell.attr) + "m";
                attr_ = cell.attr;
            }
            out += cp437ToUtf8(cell.ch);
            seen = cell;
            // After the last column the terminal holds a pending wrap; where
            // its cursor stands then depends on the terminal, so forget it.
            if (++column_ == SCREEN_COLUMNS) column_ = row_ = -1;
        }
    }
    valid_ = true;

    if (cursorVisible) moveTo(column, row, out);
    if (static_cast<int>(cursorVisible) != cursorShown_) {
        out += cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = cursorVisible;
    }
}

}  // namespace posix
