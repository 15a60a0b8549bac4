// The user's terminal as the POSIX backend shares it between its units:
// writing to it, its size, the keyboard's raw mode and putting everything
// back on every way out (normal end, exit(), SIGTERM/SIGHUP/SIGINT/SIGQUIT).
#pragma once

#include <string_view>

namespace posix {

constexpr int OUTPUT_FD = 1;
constexpr int INPUT_FD = 0;

// What puts the terminal back after the screen was taken over: colours
// reset, the title the user had, the normal screen, the cursor shown. CAN
// first, so a sequence cut short by a signal cannot swallow the rest.
inline constexpr std::string_view LEAVE_SCREEN = "\x18\x1b[0m\x1b[23;0t\x1b[?1049l\x1b[?25h";

bool outputIsTerminal();
// Writes to the terminal; partial writes and interruptions are handled.
bool writeTerminal(std::string_view bytes);
// Columns and rows of the terminal; false when it cannot tell.
bool terminalSize(int& columns, int& rows);
// True once after the terminal was resized (SIGWINCH).
bool takeResized();

// The screen was taken over; from now on every way out leaves it again.
void screenTakenOver();
// Puts the keyboard into raw mode, remembering its mode for the restore.
bool enterRawKeyboard();
// Leaves the screen and puts the keyboard's mode back. Safe to call more
// than once.
void restoreTerminal();

}  // namespace posix
