// The real program in a pseudo-terminal of its own: it takes the terminal
// over (raw keyboard, alternate screen), gives it back exactly as it found
// it on every way out, and waits for a big enough terminal before drawing.
#include <gtest/gtest.h>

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
#include <sys/wait.h>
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
    void start(unsigned short columns, unsigned short rows,
               const std::function<void(const fs::path&)>& prepare = nullptr) {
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
            ::execl(FERNWARTUNG_BIN, "fernwartung", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    void TearDown() override { finish(); }

    // Ends the program if still running and removes its terminal and
    // directory; the fixture can start another run.
    void finish() {
        if (child_ > 0 && !exited_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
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

    int master_ = -1, slave_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    fs::path dir_;
    termios before_{};
    std::string output_;
};

TEST_F(ProgramInTerminal, RawWhileRunningAndGivenBackOnSignals) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        start(80, 25);
        ASSERT_TRUE(waitForOutput(ENTER_SCREEN));
        ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;

        termios running = mode();
        EXPECT_FALSE(running.c_lflag & (ICANON | ECHO | ISIG)) << "keyboard not in raw mode";
        EXPECT_FALSE(running.c_iflag & ICRNL);

        ASSERT_EQ(::kill(child_, sig), 0);
        int status = 0;
        ASSERT_TRUE(waitForEnd(status)) << "program did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        expectTerminalGivenBack();
        finish();
    }
}

TEST_F(ProgramInTerminal, GivenBackOnNormalEnd) {
    start(80, 25);
    ASSERT_TRUE(waitForOutput(PORT_PROMPT)) << output_;
    type("\x1b");  // Esc at the prompt: a fatal box that waits for a key
    ASSERT_TRUE(waitForOutput("abgebrochen")) << output_;
    type("x");
    int status = 0;
    ASSERT_TRUE(waitForEnd(status)) << "program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    expectTerminalGivenBack();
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
