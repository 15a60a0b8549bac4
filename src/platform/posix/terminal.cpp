// Raw mode, restore on every exit path, signals and the terminal's size.
//
// Signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT (raw mode makes Ctrl-C a key,
// so these come from outside) and the crash signals (SIGABRT from an
// uncaught exception, SIGSEGV, SIGBUS, SIGFPE, SIGILL) run an emergency
// restore in the handler that uses only write() and tcsetattr() on state
// prepared beforehand, then re-raise the signal with its default action, so
// whoever started us sees how we ended (and gets the core dump). The kernel
// closes the port and HUPCL drops DTR, but the exclusive flag would stay on
// the device: the handler takes it off first.
//
// SIGTSTP gives the terminal back the same way and then stops the job;
// SIGCONT and SIGWINCH only set a flag and write a byte to a self-pipe, so a
// wait for keys wakes up and the normal path takes the terminal again and
// redraws.
#include "platform/posix/terminal.h"

#include "platform/posix/fd_io.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace posix {

namespace {

constexpr int TERMINATING[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Read by the signal handlers, so only plain data written before a handler
// can see it set.
struct termios savedKeyboard;
struct termios rawKeyboard;
volatile sig_atomic_t keyboardRaw = 0;
volatile sig_atomic_t screenTaken = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
int wakePipe[2] = {-1, -1};
bool handlersInstalled = false;
void (*volatile releaseOnSignal)() = nullptr;  // the serial ports' exclusive flags
struct sigaction stopAction {};

void emergencyRestore() {
    if (screenTaken) {
        ssize_t ignored = ::write(OUTPUT_FD, LEAVE_SCREEN.data(), LEAVE_SCREEN.size());
        (void)ignored;
    }
    if (keyboardRaw) ::tcsetattr(INPUT_FD, TCSANOW, &savedKeyboard);
}

void wake() {
    if (wakePipe[1] < 0) return;
    const char byte = 0;
    ssize_t ignored = ::write(wakePipe[1], &byte, 1);  // full pipe: a wake is already pending
    (void)ignored;
}

void onTerminate(int sig) {
    int savedErrno = errno;
    if (releaseOnSignal) releaseOnSignal();
    emergencyRestore();
    // SA_RESETHAND put the default action back; it strikes once we return
    // (a fault strikes again at the same instruction).
    ::raise(sig);
    errno = savedErrno;
}

void onStop(int) {
    int savedErrno = errno;
    emergencyRestore();
    // Stop for real: the default action, with SIGTSTP let through.
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, &old);
    ::raise(SIGTSTP);
    // Continued: SIGCONT has flagged the redraw.
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGTSTP, &stopAction, nullptr);
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    continued = 1;
    wake();
    errno = savedErrno;
}

void onResize(int) {
    int savedErrno = errno;
    resized = 1;
    wake();
    errno = savedErrno;
}

void openWakePipe() {
    if (::pipe(wakePipe) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
        return;
    }
    for (int fd : wakePipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    openWakePipe();

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    for (int sig : TERMINATING) sigaddset(&sa.sa_mask, sig);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sa.sa_handler = onTerminate;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : TERMINATING) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }

    // A shell without job control starts us with SIGTSTP ignored; then
    // nobody could continue us, so it stays ignored.
    struct sigaction old {};
    stopAction.sa_handler = onStop;
    sigemptyset(&stopAction.sa_mask);
    for (int sig : TERMINATING) sigaddset(&stopAction.sa_mask, sig);
    stopAction.sa_flags = SA_RESTART;
    if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &stopAction, nullptr);

    struct sigaction flag {};
    sigemptyset(&flag.sa_mask);
    flag.sa_flags = SA_RESTART;
    flag.sa_handler = onResize;
    ::sigaction(SIGWINCH, &flag, nullptr);
    flag.sa_handler = onContinue;
    ::sigaction(SIGCONT, &flag, nullptr);

    std::atexit(restoreTerminal);
}

}  // namespace

Charset charsetOfCodeset(const char* codeset) {
    const std::string name = codeset ? codeset : "";
    std::string key;
    for (char c : name)
        if (c != '-' && c != '_') key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (key == "UTF8") return Charset::Utf8;
    if (key == "ISO88591" || key == "ISO885915" || key == "LATIN1" || key == "LATIN9" || key == "CP1252")
        return Charset::Latin1;
    return Charset::Ascii;
}

Charset terminalCharset() {
    static const Charset charset = [] {
        // Asked once, with the user's locale in force only for the question:
        // the program's own text handling stays in the "C" locale.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string previous = current ? current : "C";
        if (!std::setlocale(LC_CTYPE, "")) return charsetOfCodeset(nullptr);
        const Charset found = charsetOfCodeset(::nl_langinfo(CODESET));
        std::setlocale(LC_CTYPE, previous.c_str());
        return found;
    }();
    return charset;
}

bool terminalHasLineDrawing() {
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

bool terminalBoldIsBright() {
    const char* term = std::getenv("TERM");
    return term && std::strncmp(term, "linux", 5) == 0;
}

namespace {
bool screenless = false;
}

bool withoutScreen() { return screenless; }
void setWithoutScreen() { screenless = true; }

bool outputIsTerminal() { return !screenless && ::isatty(OUTPUT_FD) == 1; }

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

bool takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

int wakeDescriptor() { return wakePipe[0]; }

void drainWake() {
    if (wakePipe[0] < 0) return;
    char buffer[64];
    while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

void catchTerminatingSignals(void (*release)()) {
    releaseOnSignal = release;
    installHandlers();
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
    rawKeyboard = mode;
    // Set the flag first: a signal between the two lines then restores a
    // mode that is still the original, which does no harm.
    keyboardRaw = 1;
    if (::tcsetattr(INPUT_FD, TCSANOW, &mode) != 0) {
        keyboardRaw = 0;
        return false;
    }
    return true;
}

void retakeKeyboard() {
    if (keyboardRaw) ::tcsetattr(INPUT_FD, TCSANOW, &rawKeyboard);
}

void restoreTerminal() {
    // Block the signals whose handlers restore, so none can run the same
    // restore half-way through this one.
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP}) sigaddset(&block, sig);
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
