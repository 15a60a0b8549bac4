// Turns the screen grid into terminal output. It remembers what the terminal
// shows and sends only what changed: cursor positioning, SGR colours and the
// code page 437 characters in the terminal's character set (UTF-8, or in a
// Latin-1 or ASCII locale the letters it has and box pieces from the VT100
// line-drawing set or plain ASCII). Pure: the bytes go to a string, so it
// can be checked without a terminal.
#pragma once

#include "platform/posix/terminal.h"
#include "platform/screen.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace posix {

// SGR parameters ("97;104") for a console attribute: background nibble << 4
// | foreground nibble, bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
// Where bold is what makes a foreground bright (the Linux console), a
// normal foreground switches bold off ("22;37;104").
std::string sgrParameters(uint8_t attr, bool boldIsBright = false);

// One code page 437 byte as the terminal shows it: its bytes, and whether
// they are meant for the VT100 line-drawing set. Every byte takes one cell.
struct Glyph {
    std::string text;
    bool lineDrawing = false;
};
Glyph terminalGlyph(uint8_t ch, Charset charset, bool lineDrawing);
// Code page 437 text for the terminal, box pieces as plain ASCII.
std::string terminalText(std::string_view cp437, Charset charset);

class Renderer {
public:
    // The terminal's character set; UTF-8 until told otherwise.
    void setCharset(Charset charset, bool lineDrawing);
    // Normal foregrounds switch bold off (see sgrParameters).
    void setBoldIsBright(bool boldIsBright);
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
    Charset charset_ = Charset::Utf8;
    bool lineDrawing_ = false;
    bool boldIsBright_ = false;
    int lineSet_ = -1;  // the line-drawing set is in force: 1, ASCII: 0, -1 unknown
};

}  // namespace posix
