// The user's terminal as the POSIX backend shares it between its units:
// writing to it, its size and character set, the keyboard's raw mode, giving
// it back while the job is stopped (SIGTSTP) and taking it again after
// SIGCONT, and putting everything back on every way out (normal end, exit(),
// terminating signals and crashes).
#pragma once

#include <string_view>

namespace posix {

constexpr int OUTPUT_FD = 1;
constexpr int INPUT_FD = 0;

// What puts the terminal back after the screen was taken over: the normal
// character set, colours reset, the screen cleared (a terminal without an
// alternate screen, the Linux console or GNU screen without "altscreen",
// would otherwise keep our picture under the shell), the title the user had,
// the normal screen, the cursor shown. CAN first, so a sequence cut short by
// a signal cannot swallow the rest.
inline constexpr std::string_view LEAVE_SCREEN =
    "\x18\x1b(B\x1b[0m\x1b[H\x1b[2J\x1b[23;0t\x1b[?1049l\x1b[?25h";

// What the terminal can show, from the locale's character set
// (nl_langinfo(CODESET) under the user's LC_ALL/LC_CTYPE/LANG).
enum class Charset { Utf8, Latin1, Ascii };
Charset terminalCharset();
// The character set a codeset name stands for, in any case, with or without
// its "-" and "_"; anything unknown (and no name at all) is ASCII.
Charset charsetOfCodeset(const char* codeset);
// Box pieces come from the VT100 line-drawing set where the terminal has one
// (every terminal but a dumb one), else from plain ASCII.
bool terminalHasLineDrawing();
// The Linux console shows a bright foreground (90-97) by switching bold on,
// and bold stays on through later normal colours until it is switched off.
bool terminalBoldIsBright();

// False also after runWithoutScreen: the grid is then never shown.
bool outputIsTerminal();
bool withoutScreen();
void setWithoutScreen();
// Writes to the terminal; partial writes and interruptions are handled.
bool writeTerminal(std::string_view bytes);
// Columns and rows of the terminal; false when it cannot tell.
bool terminalSize(int& columns, int& rows);
// True once after the terminal was resized (SIGWINCH).
bool takeResized();
// True once after the job was continued (SIGCONT): the terminal has to be
// taken again and the whole screen drawn anew.
bool takeContinued();
// Readable whenever a resize or a continue is waiting to be looked at, so a
// wait for keys can poll it beside standard input and never sleeps through
// one that came between drawing and waiting. -1 before the terminal is used.
int wakeDescriptor();
// Empties the wake descriptor once its news has been taken.
void drainWake();

// Catches the terminating signals from now on, so that their way out puts
// back what was taken, also without a screen: release (safe in a signal
// handler) runs first in the handler.
void catchTerminatingSignals(void (*release)());
// The screen was taken over; from now on every way out leaves it again.
void screenTakenOver();
// Puts the keyboard into raw mode, remembering its mode for the restore.
bool enterRawKeyboard();
// After a continue: the keyboard into raw mode again, if it was raw.
void retakeKeyboard();
// Leaves the screen and puts the keyboard's mode back. Safe to call more
// than once.
void restoreTerminal();

}  // namespace posix
