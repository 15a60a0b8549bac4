// The console window on a terminal: taking over the screen (and again after
// the job was stopped and continued), the title, showing the grid in the
// terminal's character set, the too-small terminal and the beep. When
// standard output is not a terminal (server mode under a service manager)
// the grid is kept but nothing is drawn.
#include "platform/platform.h"
#include "platform/posix/fd_io.h"
#include "platform/posix/renderer.h"
#include "platform/posix/terminal.h"
#include "platform/cp437.h"
#include "platform/headless_line.h"
#include "platform/screen.h"

#include <string>

namespace {

struct ConsoleState {
    bool open = false;
    posix::Renderer renderer;
    bool sizeChecked = false;
    bool tooSmall = false;
    bool resizeAsked = false;
};
ConsoleState console;

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<uint8_t>(s[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (extra == 1 && b < 0xC2) || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// The title goes inside an escape sequence: control bytes would end it or
// start another, so they are dropped. Text that is not UTF-8 is taken as
// code page 437, the console's own character set.
std::string titleSequence(const std::string& title) {
    std::string text = validUtf8(title) ? title : cp437ToUtf8(title);
    std::string clean;
    for (char c : text) {
        auto b = static_cast<uint8_t>(c);
        if (b >= 0x20 && b != 0x7F) clean += c;
    }
    return "\x1b]0;" + clean + "\x07";
}

// Alternate screen, the user's title kept aside, ours shown.
std::string enterSequence() {
    std::string start = "\x1b[?1049h\x1b[22;0t";
    if (!screen.title.empty()) start += titleSequence(screen.title);
    return start;
}

// Checks the terminal's size after a resize or at the first flush. Too
// small: ask the terminal to become 80 x 25 once, and while it stays too
// small show one plain line saying so instead of a garbled screen.
void checkSize(bool resized) {
    bool first = !console.sizeChecked;
    console.sizeChecked = true;
    int columns = 0, rows = 0;
    bool known = posix::terminalSize(columns, rows);
    bool fits = !known || (columns >= SCREEN_COLUMNS && rows >= SCREEN_ROWS);
    if (!fits && !console.resizeAsked) {
        console.resizeAsked = true;
        posix::writeTerminal("\x1b[8;" + std::to_string(SCREEN_ROWS) + ";" + std::to_string(SCREEN_COLUMNS) + "t");
        posix::terminalSize(columns, rows);
        fits = columns >= SCREEN_COLUMNS && rows >= SCREEN_ROWS;
    }
    if (fits) {
        console.resizeAsked = false;
        // Whatever the terminal did to the old picture on a resize, start
        // from a clean screen.
        if (console.tooSmall || resized || first) {
            posix::writeTerminal("\x1b[0m\x1b[H\x1b[2J");
            console.renderer.invalidate();
        }
        console.tooSmall = false;
        return;
    }
    console.tooSmall = true;
    console.renderer.invalidate();
    const std::string text = "Fernwartung braucht ein Terminal von mindestens " + std::to_string(SCREEN_COLUMNS) +
                             " x " + std::to_string(SCREEN_ROWS) + " Zeichen (jetzt " + std::to_string(columns) +
                             " x " + std::to_string(rows) + ") - bitte vergrößern";
    posix::writeTerminal("\x1b(B\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + posix::terminalText(oem(text), posix::terminalCharset()));
}

}  // namespace

bool openScreen() {
    if (console.open || !posix::outputIsTerminal()) return true;
    posix::screenTakenOver();
    console.renderer.setCharset(posix::terminalCharset(), posix::terminalHasLineDrawing());
    console.renderer.setBoldIsBright(posix::terminalBoldIsBright());
    if (!posix::writeTerminal(enterSequence())) return false;
    console.open = true;
    console.sizeChecked = false;
    flushScreen();
    return true;
}

bool setWindowTitle(const std::string& title) {
    screen.title = title;
    if (console.open) posix::writeTerminal(titleSequence(title));
    return true;
}

void flushScreen() {
    if (!console.open) return;
    bool resized = posix::takeResized();
    if (posix::takeContinued()) {
        // Back from a stop, where the terminal was given back: take it
        // again and draw everything, whatever the shell left on it.
        posix::retakeKeyboard();
        posix::writeTerminal(enterSequence());
        resized = true;
    }
    if (resized || !console.sizeChecked) checkSize(resized);
    if (console.tooSmall) return;
    std::string out;
    console.renderer.render(screen.cells, screen.column, screen.row, screen.cursorVisible, out);
    if (!out.empty()) posix::writeTerminal(out);
}

void beep() {
    if (!posix::outputIsTerminal()) return;
    flushScreen();
    posix::writeTerminal("\a");
}

void runWithoutScreen() { posix::setWithoutScreen(); }

void reportHeadless(const std::string& utf8Text) {
    if (posix::outputIsTerminal()) return;
    const std::string line = headlessLine(localNow(), utf8Text) + "\n";
    posix::writeAll(2, line.data(), line.size());
}
