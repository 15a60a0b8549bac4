// Raw mode, restore on every exit path, signals and the terminal's size.
//
// Signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT (raw mode makes Ctrl-C a key,
// so these come from outside) run an emergency restore in the handler that
// uses only write() and tcsetattr() on state prepared beforehand, then
// re-raise the signal with its default action, so whoever started us sees
// how we ended. The port needs nothing: the kernel closes it, and HUPCL
// drops DTR. SIGWINCH only sets a flag that the next flush looks at.
#include "platform/posix/terminal.h"

#include "platform/posix/fd_io.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace posix {

namespace {

// Read by the signal handler, so only plain data written before the
// handler can see it set.
struct termios savedKeyboard;
volatile sig_atomic_t keyboardRaw = 0;
volatile sig_atomic_t screenTaken = 0;
volatile sig_atomic_t resized = 0;
bool handlersInstalled = false;

void emergencyRestore() {
    if (screenTaken) {
        ssize_t ignored = ::write(OUTPUT_FD, LEAVE_SCREEN.data(), LEAVE_SCREEN.size());
        (void)ignored;
    }
    if (keyboardRaw) ::tcsetattr(INPUT_FD, TCSANOW, &savedKeyboard);
}

void onTerminate(int sig) {
    int savedErrno = errno;
    emergencyRestore();
    // SA_RESETHAND put the default action back; it strikes once we return.
    ::raise(sig);
    errno = savedErrno;
}

void onResize(int) { resized = 1; }

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&sa.sa_mask, sig);
    sa.sa_handler = onTerminate;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }

    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = onResize;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, nullptr);

    std::atexit(restoreTerminal);
}

}  // namespace

bool outputIsTerminal() { return ::isatty(OUTPUT_FD) == 1; }

bool writeTerminal(std::string_view bytes) { return writeAll(OUTPUT_FD, bytes.data(), bytes.size()); }

bool terminalSize(int& columns, int& rows) {
    struct winsize ws {};
    if (::ioctl(OUTPUT_FD, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    columns = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool takeResized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

void screenTakenOver() {
    installHandlers();
    screenTaken = 1;
}

bool enterRawKeyboard() {
    if (keyboardRaw) return true;
    struct termios mode {};
    if (::tcgetattr(INPUT_FD, &mode) != 0) return false;
    savedKeyboard = mode;
    installHandlers();

    mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // Set the flag first: a signal between the two lines then restores a
    // mode that is still the original, which does no harm.
    keyboardRaw = 1;
    if (::tcsetattr(INPUT_FD, TCSANOW, &mode) != 0) {
        keyboardRaw = 0;
        return false;
    }
    return true;
}

void restoreTerminal() {
    // Block the terminating signals so the handler cannot run the same
    // restore half-way through this one.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&block, sig);
    ::sigprocmask(SIG_BLOCK, &block, &old);
    if (screenTaken) {
        writeTerminal(LEAVE_SCREEN);
        screenTaken = 0;
    }
    if (keyboardRaw) {
        ::tcsetattr(INPUT_FD, TCSANOW, &savedKeyboard);
        keyboardRaw = 0;
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace posix
