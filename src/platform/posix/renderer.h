// Turns the screen grid into terminal output. It remembers what the terminal
// shows and sends only what changed: cursor positioning, SGR colours and the
// code page 437 characters as UTF-8. Pure: the bytes go to a string, so it
// can be checked without a terminal.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <string>

namespace posix {

// SGR parameters ("97;104") for a console attribute: background nibble << 4
// | foreground nibble, bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
std::string sgrParameters(uint8_t attr);

class Renderer {
public:
    // Appends to out what brings the terminal from its last known state to
    // the grid, the cursor position and the cursor visibility given.
    void render(const ScreenCells& cells, int column, int row, bool cursorVisible, std::string& out);
    // The terminal's content is unknown (just cleared, resized, overwritten):
    // the next render draws every cell and states colours and cursor anew.
    void invalidate();

private:
    void moveTo(int column, int row, std::string& out);

    ScreenCells shown_{};
    bool valid_ = false;
    int attr_ = -1;  // SGR in force, -1 unknown
    int column_ = -1;  // terminal cursor, -1 unknown
    int row_ = -1;
    int cursorShown_ = -1;  // 0 hidden, 1 shown, -1 unknown
};

}  // namespace posix
