// The real program in a pseudo-terminal of its own: it takes the terminal
// over (raw keyboard, alternate screen), gives it back exactly as it found
// it on every way out (crashes included) and while its job is stopped,
// stops cleanly on SIGINT, SIGTERM and SIGHUP, takes the signal keys,
// waits for a big enough terminal before drawing, and draws in the
// character set of its locale.
#include "support/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <utility>
#include <vector>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Upper bound for the program to show something or to end; only a broken
// program gets near it.
constexpr int PATIENCE_MS = 5000;

const std::string ENTER_SCREEN = "\x1b[?1049h";
const std::string LEAVE_SCREEN = "\x1b[?1049l";
const std::string SHOW_CURSOR = "\x1b[?25h";
const std::string PORT_PROMPT = "Portnummer (1 bis 8) eingeben";

bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// fernwartung in a scratch directory (no fernwartung.ini, no usable port) on a
// pseudo-terminal whose slave side we keep, so its mode can be read before
// and after the program.
class ProgramInTerminal : public testing::Test {
protected:
    // With jobControl the program runs as a shell runs a job: in a process
    // group of its own in the foreground, below a parent in the session
    // (a job whose group has no such parent cannot be stopped from the
    // terminal). program() is then the job, child_ its parent.
    void start(unsigned short columns, unsigned short rows,
               const std::function<void(const fs::path&)>& prepare = nullptr, bool jobControl = false) {
        ASSERT_TRUE(fs::exists(FERNWARTUNG_BIN)) << FERNWARTUNG_BIN;
        char dirTemplate[] = "/tmp/fw-terminal-XXXXXX";
        ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
        dir_ = dirTemplate;
        // COM1..COM8 lead nowhere, so the program's port scan touches no
        // real serial port of the machine and ends at the port prompt.
        for (int n = 1; n <= 8; ++n) fs::create_symlink(dir_ / "absent", dir_ / ("COM" + std::to_string(n)));
        if (prepare) prepare(dir_);

        winsize size{rows, columns, 0, 0};
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ASSERT_EQ(::tcgetattr(slave_, &before_), 0);

        child_ = ::fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::setsid();
            if (::ioctl(slave_, TIOCSCTTY, 0) != 0) ::ioctl(slave_, TIOCSCTTY, 1);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
            ::close(master_);
            ::close(slave_);
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            for (const auto& [name, value] : environment_) ::setenv(name.c_str(), value.c_str(), 1);
            // No core files from the crash signals sent on purpose.
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (jobControl) runAsJob();
            ::execl(FERNWARTUNG_BIN, "fernwartung", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (jobControl) {
            // The job's group is the terminal's foreground group.
            uint64_t deadline = nowMs() + PATIENCE_MS;
            pid_t group = -1;
            while (((group = ::tcgetpgrp(master_)) <= 0 || group == child_) && nowMs() < deadline) ::usleep(10000);
            ASSERT_TRUE(group > 0 && group != child_) << "the job did not come to the foreground";
            job_ = group;
        }
    }

    // In the forked child: forks the job and waits for it like a shell;
    // ends with its exit code, or 128 + the signal that ended it.
    [[noreturn]] void runAsJob() {
        ::signal(SIGTTOU, SIG_IGN);
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(0, ::getpgrp());
            ::signal(SIGTTOU, SIG_DFL);
            ::execl(FERNWARTUNG_BIN, "fernwartung", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(job, job);
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    pid_t program() const { return job_ > 0 ? job_ : child_; }

    // The job's state letter from /proc (R, S, T for stopped, ...).
    char state(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
    }

    bool awaitState(pid_t pid, char wanted) {
        uint64_t deadline = nowMs() + PATIENCE_MS;
        while (state(pid) != wanted) {
            if (nowMs() >= deadline) return false;
            readSome(10);
        }
        return true;
    }

    void TearDown() override { finish(); }

    // Ends the program if still running and removes its terminal and
    // directory; the fixture can start another run.
    void finish() {
        if (simulator_.pid > 0) simulator_.stop(PATIENCE_MS);
        if (job_ > 0 && !exited_) ::kill(job_, SIGKILL);
        if (child_ > 0 && !exited_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        job_ = -1;
        environment_.clear();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        if (!dir_.empty()) fs::remove_all(dir_);
        master_ = slave_ = child_ = -1;
        exited_ = false;
        dir_.clear();
        output_.clear();
    }

    // Reads the program's output until it contains text; false after the
    // patience ran out.
    bool waitForOutput(const std::string& text) {
        uint64_t deadline = nowMs() + PATIENCE_MS;
        while (output_.find(text) == std::string::npos) {
            uint64_t now = nowMs();
            if (now >= deadline || !readSome(static_cast<int>(deadline - now))) return false;
        }
        return true;
    }

    bool awaitOutputAfter(size_t mark, const std::string& text) {
        uint64_t deadline = nowMs() + PATIENCE_MS;
        while (output_.find(text, mark) == std::string::npos) {
            uint64_t now = nowMs();
            if (now >= deadline || !readSome(static_cast<int>(deadline - now))) return false;
        }
        return true;
    }

    bool readSome(int timeoutMs) {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // The program's wait status, after reading all it wrote; false when it
    // did not end in time.
    bool waitForEnd(int& status) {
        uint64_t deadline = nowMs() + PATIENCE_MS;
        while (nowMs() < deadline) {
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                exited_ = true;
                while (readSome(0)) {
                }
                return true;
            }
            readSome(10);
        }
        return false;
    }

    termios mode() {
        termios t{};
        EXPECT_EQ(::tcgetattr(slave_, &t), 0);
        return t;
    }

    void expectTerminalGivenBack() {
        EXPECT_TRUE(sameMode(mode(), before_)) << "terminal mode not restored";
        size_t entered = output_.rfind(ENTER_SCREEN);
        size_t left = output_.rfind(LEAVE_SCREEN);
        ASSERT_NE(left, std::string::npos);
        EXPECT_GT(left, entered);
        EXPECT_TRUE(output_.size() >= SHOW_CURSOR.size() &&
                    output_.compare(output_.size() - SHOW_CURSOR.size(), SHOW_CURSOR.size(), SHOW_CURSOR) == 0)
            << "output does not end by showing the cursor";
    }

    // Esc at the port prompt: a fatal box that waits for a key; a key ends
    // the program with status 1 and the terminal given back.
    void endAtThePrompt() {
        type("\x1b");
        ASSERT_TRUE(waitForOutput("abgebrochen")) << output_;
        type("x");
        int status = 0;
        ASSERT_TRUE(waitForEnd(status)) << "program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        expectTerminalGivenBack();
    }

    // The controller simulator behind COM1 of the program's directory, its
    // output in out there; call from start()'s prepare.
    void startSimulator(const fs::path& dir, const std::vector<std::string>& options) {
        fs::remove(dir / "COM1");
        std::vector<std::string> args{"--dir", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        simulator_.start(FERNWARTUNG_SIM_BIN, dir, args);
        ASSERT_TRUE(test::awaitTrue([&] { return fs::is_symlink(dir / "COM1"); }, PATIENCE_MS))
            << "the simulator made no COM1";
    }

    // Reads the program's output meanwhile, so it never blocks on a full
    // terminal.
    bool awaitSimulatorSays(const std::string& text) {
        const uint64_t deadline = nowMs() + PATIENCE_MS;
        while (test::fileText(dir_ / "out").find(text) == std::string::npos) {
            if (nowMs() >= deadline) return false;
            readSome(50);
        }
        return true;
    }

    int master_ = -1, slave_ = -1;
    test::ServiceProcess simulator_;
    pid_t child_ = -1;
    pid_t job_ = -1;
    std::vector<std::pair<std::string, std::string>> environment_;  // set in the program's environment
    bool exited_ = false;
    fs::path dir_;
    termios before_{};
    std::string output_;
};

// The ways a program is ended from outside, sent or typed: SIGINT, SIGTERM
// and SIGHUP stop it cleanly (exit status 128 + the signal); Ctrl-\ and the
// crash signals (an uncaught exception aborts) still end it by that signal.
// Each leaves the terminal as it was found.
TEST_F(ProgramInTerminal, RawWhileRunningAndGivenBackOnSignals) {
    const struct {
        int sig;
        const char* typed;  // the key that sends it, or nullptr for kill()
        bool cleanStop;
    } cases[] = {
        {SIGTERM, nullptr, true}, {SIGHUP, nullptr, true},   {SIGINT, nullptr, true},  {SIGINT, "\x03", true},
        {SIGQUIT, nullptr, false}, {SIGQUIT, "\x1c", false}, {SIGABRT, nullptr, false}, {SIGSEGV, nullptr, false},
        {SIGBUS, nullptr, false},  {SIGFPE, nullptr, false},  {SIGILL, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.typed ? ", typed" : ", sent"));
        start(80, 25);
        ASSERT_TRUE(waitForOutput(ENTER_SCREEN));
        ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;

        termios running = mode();
        EXPECT_FALSE(running.c_lflag & (ICANON | ECHO)) << "keyboard not in raw mode";
        EXPECT_TRUE(running.c_lflag & ISIG) << "the signal keys are off";
        EXPECT_FALSE(running.c_iflag & ICRNL);

        if (c.typed)
            type(c.typed);
        else
            ASSERT_EQ(::kill(child_, c.sig), 0);
        int status = 0;
        ASSERT_TRUE(waitForEnd(status)) << "program did not end";
        if (c.cleanStop)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << "status " << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        expectTerminalGivenBack();
        finish();
    }
}

TEST_F(ProgramInTerminal, GivenBackOnNormalEnd) {
    start(80, 25);
    ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;
    endAtThePrompt();
}

TEST_F(ProgramInTerminal, WaitsForABigEnoughTerminal) {
    start(60, 20);
    ASSERT_TRUE(waitForOutput("mindestens 80 x 25")) << output_;
    EXPECT_NE(output_.find("\x1b[8;25;80t"), std::string::npos) << "no request to resize";
    EXPECT_EQ(output_.find(PORT_PROMPT), std::string::npos) << "screen drawn into a terminal too small";

    winsize big{25, 80, 0, 0};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &big), 0);  // the program gets SIGWINCH
    ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;

    ASSERT_EQ(::kill(child_, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(waitForEnd(status));
    expectTerminalGivenBack();
}

// The request to become 80 x 25 goes out once when the terminal becomes too
// small, never when it fits, and not again after the terminal answered it
// by resizing, nor while the user enlarges it step by step.
TEST_F(ProgramInTerminal, AsksForTheSizeOnlyWhenTooSmallAndOnlyOnce) {
    const std::string RESIZE_REQUEST = "\x1b[8;25;80t";
    struct Size {
        unsigned short columns, rows;
        std::string shown;  // what the program shows at that size
        size_t requests;    // resize requests sent so far
    };
    const std::string tooSmall = "mindestens 80 x 25";
    struct Case {
        const char* name;
        std::vector<Size> sizes;  // the first at the start, the rest resized to
    };
    const Case cases[] = {
        {"80 x 25 fits", {{80, 25, PORT_PROMPT, 0}}},
        {"bigger fits", {{132, 43, PORT_PROMPT, 0}, {100, 30, PORT_PROMPT, 0}}},
        {"one column short", {{79, 25, tooSmall, 1}}},
        {"one row short", {{80, 24, tooSmall, 1}}},
        {"the terminal answers, the user enlarges it later",
         {{60, 20, tooSmall, 1}, {80, 25, PORT_PROMPT, 1}, {100, 30, PORT_PROMPT, 1}}},
        {"the terminal ignores it, the user enlarges it step by step",
         {{60, 20, tooSmall, 1}, {70, 24, "(jetzt 70 x 24)", 1}, {80, 25, PORT_PROMPT, 1}}},
        // Made too small again after it fitted: a new request, once.
        {"shrunk again after it was answered",
         {{60, 20, tooSmall, 1}, {80, 25, PORT_PROMPT, 1}, {70, 20, tooSmall, 2}, {60, 20, "(jetzt 60 x 20)", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.sizes[0].columns, c.sizes[0].rows);
        size_t mark = 0;
        for (const Size& size : c.sizes) {
            SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
            if (&size != &c.sizes[0]) {
                mark = output_.size();
                winsize resized{size.rows, size.columns, 0, 0};
                ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &resized), 0);  // the program gets SIGWINCH
            }
            ASSERT_TRUE(awaitOutputAfter(mark, size.shown)) << output_.substr(mark);
            size_t requests = 0;
            for (size_t at = output_.find(RESIZE_REQUEST); at != std::string::npos;
                 at = output_.find(RESIZE_REQUEST, at + 1))
                ++requests;
            EXPECT_EQ(requests, size.requests);
        }
        ASSERT_EQ(::kill(child_, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(waitForEnd(status));
        expectTerminalGivenBack();
        finish();
    }
}

// Ctrl-Z typed, or SIGTSTP from elsewhere: stopped, the job has given the
// terminal back (normal mode, normal screen, cursor shown), and what is
// typed meanwhile (Esc here, which would cancel the prompt) is for the
// shell; continued, it takes the terminal again and draws the whole screen
// anew.
TEST_F(ProgramInTerminal, StoppedJobGivesTheTerminalBackAndRedrawsWhenContinued) {
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "Ctrl-Z typed" : "SIGTSTP sent");
        ASSERT_NO_FATAL_FAILURE(start(80, 25, nullptr, true));
        ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;
        const pid_t job = program();

        if (typed)
            type("\x1a");
        else
            ASSERT_EQ(::kill(job, SIGTSTP), 0);
        ASSERT_TRUE(awaitState(job, 'T')) << "the job did not stop";
        while (readSome(50)) {
        }
        expectTerminalGivenBack();
        // Echoed in the normal mode: the terminal has taken it in.
        const size_t typedAt = output_.size();
        type("\x1b");
        ASSERT_TRUE(awaitOutputAfter(typedAt, "^[")) << "the key typed while stopped was not echoed";

        const size_t mark = output_.size();
        ASSERT_EQ(::kill(job, SIGCONT), 0);
        ASSERT_TRUE(awaitOutputAfter(mark, PORT_PROMPT)) << output_.substr(mark);
        const std::string after = output_.substr(mark);
        EXPECT_NE(after.find(ENTER_SCREEN), std::string::npos) << "screen not taken again";
        EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "screen not cleared";
        EXPECT_NE(after.find(PORT_PROMPT), std::string::npos) << "screen not drawn anew";
        termios running = mode();
        EXPECT_FALSE(running.c_lflag & (ICANON | ECHO)) << "keyboard not raw again";

        // The Esc typed while stopped is gone; one typed now counts.
        while (readSome(300)) {
        }
        EXPECT_EQ(output_.find("abgebrochen"), std::string::npos) << "a key typed while stopped reached the program";
        endAtThePrompt();
        finish();
    }
}

// Output follows the locale's character set: UTF-8 box pieces in a UTF-8
// locale; in an ASCII locale nothing above 0x7F, box pieces from the VT100
// line-drawing set, or plain ASCII on a terminal without one.
TEST_F(ProgramInTerminal, DrawsInTheCharacterSetOfItsLocale) {
    struct Case {
        const char* locale;
        const char* term;
        bool utf8;
        bool lineDrawing;
        const char* boxPiece;  // a piece of the port prompt's frame
        const char* keyText;   // "zum beenden eine Taste drücken"
    };
    const Case cases[] = {
        {"C.UTF-8", "xterm", true, false, "═", "Taste drücken"},
        {"C", "xterm", false, true, "\x1b(0", "Taste drucken"},
        {"POSIX", "linux", false, true, "\x1b(0", "Taste drucken"},
        {"C", "dumb", false, false, "+--", "Taste drucken"},
        {"C.UTF-8", "dumb", true, false, "+--", "Taste drücken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " on " + c.term);
        environment_ = {{"LC_ALL", c.locale}, {"TERM", c.term}};
        start(80, 25);
        ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;
        type("\x1b");
        ASSERT_TRUE(waitForOutput(c.keyText)) << output_;
        EXPECT_NE(output_.find(c.boxPiece), std::string::npos);
        EXPECT_EQ(output_.find("═") != std::string::npos, c.utf8 && std::string(c.term) != "dumb");
        EXPECT_EQ(output_.find("\x1b(0") != std::string::npos, c.lineDrawing);
        const bool above7F = std::any_of(output_.begin(), output_.end(), [](char ch) { return (ch & 0x80) != 0; });
        EXPECT_EQ(above7F, c.utf8);
        type("x");
        int status = 0;
        ASSERT_TRUE(waitForEnd(status)) << "program did not end";
        expectTerminalGivenBack();
        finish();
    }
}

// A German locale in Latin-1 (ISO-8859-1), made once for this process in a
// folder of its own (LOCPATH), whatever locales the machine has; empty when
// the locale sources (Debian's locales package) are missing.
const std::string& latin1LocalePath() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("fw-locale-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + (dir / "de_DE.ISO-8859-1").string() + "' >/dev/null 2>&1";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("fw-locale-" + std::to_string(::getpid())), ec);
        });
        return std::system(command.c_str()) == 0 ? dir.string() : std::string();
    }();
    return path;
}

// The SGR sequences of an output, each as its list of parameters.
std::vector<std::vector<int>> sgrSequences(const std::string& output) {
    std::vector<std::vector<int>> all;
    for (size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
        size_t end = at + 2;
        while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';'))
            ++end;
        if (end >= output.size() || output[end] != 'm') continue;
        std::vector<int> parameters;
        int value = 0;
        for (size_t i = at + 2; i <= end; ++i) {
            if (output[i] == ';' || i == end) {
                parameters.push_back(value);
                value = 0;
            } else {
                value = value * 10 + (output[i] - '0');
            }
        }
        all.push_back(parameters);
    }
    return all;
}

// The terminals the program meets: GNU screen, xterm-likes and the Linux
// console, in UTF-8 and Latin-1 locales. Each draws the port prompt in its
// character set, takes a typed umlaut in its encoding, and leaves a clean
// screen (screen and the Linux console may have no alternate screen to
// leave). On the Linux console a bright foreground (90-97) switches on bold,
// which a later normal colour does not switch off: there every normal
// foreground comes with 22; xterm-likes get the same bytes as ever.
TEST_F(ProgramInTerminal, OnTheTerminalsUsersHave) {
    struct Case {
        const char* name;
        const char* locale;
        const char* term;
        const char* boxPiece;  // a piece of the port prompt's frame
        const char* umlaut;    // "ä" as the terminal sends and shows it
        const char* keyText;   // "zum beenden eine Taste drücken"
        bool boldIsBright;
    };
    const Case cases[] = {
        {"GNU screen", "C.UTF-8", "screen", "═", "\xC3\xA4", "Taste drücken", false},
        {"xterm-256color", "C.UTF-8", "xterm-256color", "═", "\xC3\xA4", "Taste drücken", false},
        {"Linux console, UTF-8", "C.UTF-8", "linux", "═", "\xC3\xA4", "Taste drücken", true},
        {"Linux console, Latin-1", "de_DE.ISO-8859-1", "linux", "\x1b(0", "\xE4", "Taste dr\xFC" "cken", true},
        {"xterm, Latin-1", "de_DE.ISO-8859-1", "xterm", "\x1b(0", "\xE4", "Taste dr\xFC" "cken", false},
    };
    const std::string leave = "\x1b[0m\x1b[H\x1b[2J\x1b[23;0t\x1b[?1049l\x1b[?25h";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool latin1 = std::string(c.locale).find("8859") != std::string::npos;
        if (latin1 && latin1LocalePath().empty()) {
            ADD_FAILURE() << "no Latin-1 locale could be made (localedef, Debian's locales package)";
            continue;
        }
        environment_ = {{"LC_ALL", c.locale}, {"TERM", c.term}};
        if (latin1) environment_.emplace_back("LOCPATH", latin1LocalePath());
        start(80, 25);
        ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;
        EXPECT_NE(output_.find(c.boxPiece), std::string::npos) << "box pieces";
        // The prompt takes only ASCII: the umlaut is one key that it
        // ignores, and the digit after it is not lost to a multi-byte
        // sequence.
        const size_t typed = output_.size();
        type(std::string(c.umlaut) + "1");
        EXPECT_TRUE(awaitOutputAfter(typed, "1")) << "the digit after the umlaut is lost";
        EXPECT_EQ(output_.find(c.umlaut, typed), std::string::npos) << "the umlaut reached the prompt";
        type("\x1b");
        ASSERT_TRUE(waitForOutput(c.keyText)) << output_;
        type("x");
        int status = 0;
        ASSERT_TRUE(waitForEnd(status)) << "program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        expectTerminalGivenBack();
        EXPECT_TRUE(output_.size() >= leave.size() && output_.compare(output_.size() - leave.size(), leave.size(), leave) == 0)
            << "the screen is not cleared before it is left";

        bool brightSeen = false, normalAfterBright = false;
        for (const std::vector<int>& sgr : sgrSequences(output_)) {
            const bool normal = std::any_of(sgr.begin(), sgr.end(), [](int p) { return p >= 30 && p <= 37; });
            const bool reset = std::any_of(sgr.begin(), sgr.end(), [](int p) { return p == 22 || p == 0; });
            brightSeen |= std::any_of(sgr.begin(), sgr.end(), [](int p) { return p >= 90 && p <= 97; });
            if (normal && brightSeen) normalAfterBright = true;
            if (c.boldIsBright) {
                if (normal) {
                    EXPECT_TRUE(reset) << "a normal colour without 22";
                }
            } else {
                EXPECT_EQ(std::count(sgr.begin(), sgr.end(), 22), 0);
            }
        }
        EXPECT_TRUE(normalAfterBright) << "the screen had no normal colour after a bright one to check";
        finish();
    }
}

// A telephone number typed in a Latin-1 terminal: the umlaut (0xE4) is one
// key, which the line entry does not take, and the digits after it are not
// lost to a multi-byte sequence: the modem dials all of them.
TEST_F(ProgramInTerminal, TelephoneNumberTypedInALatin1Terminal) {
    ASSERT_FALSE(latin1LocalePath().empty()) << "no Latin-1 locale could be made (localedef, Debian's locales package)";
    environment_ = {{"LC_ALL", "de_DE.ISO-8859-1"}, {"TERM", "xterm"}, {"LOCPATH", latin1LocalePath()}};
    start(80, 25, [this](const fs::path& dir) {
        startSimulator(dir, {"--mode", "modem", "--dial-delay", "300"});
        std::ofstream(dir / "fernwartung.ini", std::ios::binary) << "1\n\n\n1234\n";
    });
    ASSERT_TRUE(waitForOutput("Telefonnummer eingeben")) << output_;
    type("0,12\xE4" "34\r");
    EXPECT_TRUE(awaitSimulatorSays("modem: dialling 0,1234")) << "not dialled with the number's digits";
}

}  // namespace

// A port that another program holds is reported, and the program ends.
TEST_F(ProgramInTerminal, PortHeldElsewhereCannotBeOpened) {
    int heldMaster = -1, heldSlave = -1;
    ASSERT_EQ(::openpty(&heldMaster, &heldSlave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::flock(heldSlave, LOCK_EX | LOCK_NB), 0);
    start(80, 25, [&](const fs::path& dir) {
        fs::remove(dir / "COM1");
        fs::create_symlink(::ttyname(heldSlave), dir / "COM1");
        std::ofstream(dir / "fernwartung.ini") << "1\n";
    });
    ASSERT_TRUE(waitForOutput("kann gew")) << output_;
    EXPECT_NE(output_.find("FEHLER"), std::string::npos);
    type("x");
    int status = 0;
    ASSERT_TRUE(waitForEnd(status)) << "program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    expectTerminalGivenBack();
    ::close(heldSlave);
    ::close(heldMaster);
}
