// The fernwartung-sim program on a real pseudo-terminal: the cable handshake,
// packets, and a port that is closed and opened again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "link_framing.h"

#ifndef FERNWARTUNG_SIM_BIN
#error "FERNWARTUNG_SIM_BIN must name the simulator binary"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Fixture that forks the simulator binary in a fresh temporary directory and talks to it through
// the COM1 symlink it creates there; TearDown stops and reaps the process and removes the
// directory.
class SimProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the directory's real name.
        std::string pattern = (fs::temp_directory_path() / "fw-sim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const std::string log = (fs::path(dir_) / "sim.log").string();
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        // In the child, stdin comes from /dev/null and stdout and stderr go to sim.log; _exit(127)
        // runs only if execl fails, and _exit skips the atexit handlers and stdio buffers
        // inherited from the test process.
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDONLY);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(out, 1);
            dup2(out, 2);
            execl(FERNWARTUNG_SIM_BIN, FERNWARTUNG_SIM_BIN, "--dir", dir_.c_str(), "--pin", "4321", nullptr);
            _exit(127);
        }
        link_ = (fs::path(dir_) / "COM1").string();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The test waits for the COM1 symlink to appear, polling every 20 ms for up to 10 s.
        while (!fs::is_symlink(link_) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::is_symlink(link_)) << "no COM1 link appeared";
    }

    void TearDown() override {
        // stop() sets pid_ to -1 once the process ends, so SIGKILL and the blocking waitpid run
        // only if SIGTERM did not end it within 10 s.
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            stop();
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // SIGTERM and a bounded wait; the exit status, or -1 if it would not end.
    int stop() {
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (Clock::now() < deadline) {
            // WNOHANG keeps the wait bounded, and the raw status is returned for WIFEXITED and
            // WEXITSTATUS.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void openPort() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        fd_ = open(link_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd_, 0) << std::strerror(errno);
        termios tio{};
        ASSERT_EQ(tcgetattr(fd_, &tio), 0);
        // cfmakeraw turns off echo, line editing and CR/NL translation so bytes pass unchanged,
        // and 19200 baud is set for both directions.
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        ASSERT_EQ(tcsetattr(fd_, TCSANOW, &tio), 0);
    }

    void closePort() {
        close(fd_);
        fd_ = -1;
    }

    // A short write counts as failure; the ASSERT returns only from send, so the test goes on and
    // fails at its later checks.
    void send(const Bytes& b) { ASSERT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    void send(const std::string& s) { send(Bytes(s.begin(), s.end())); }

    // Reads until `enough` says so or the time is up.
    template <typename Enough>
    Bytes readUntil(std::chrono::milliseconds limit, Enough enough) {
        Bytes got;
        const auto deadline = Clock::now() + limit;
        while (!enough(got)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t buf[64];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    Bytes reply(const sim::Frame& request) {
        send(Bytes(request.begin(), request.end()));
        // Waits up to 2 s for at least five bytes; bytes that came in the same reads are kept, so
        // more than five can be returned.
        return readUntil(std::chrono::milliseconds(2000), [](const Bytes& b) { return b.size() >= 5; });
    }

    void cableHandshake() {
        send(std::string("\r\nRING\r\n"));
        const Bytes answer = readUntil(std::chrono::milliseconds(1000), [](const Bytes& b) {
            return std::string(b.begin(), b.end()).find("ATA") != std::string::npos;
        });
        ASSERT_NE(std::string(answer.begin(), answer.end()).find("ATA"), std::string::npos)
            << "no ATA within 1 s";
        send(std::string("\r\nCONNECT 38000\r\n"));
        // The sync burst goes out right after CONNECT so the first request is aligned.
        send(Bytes(sim::SYNC_BURST.begin(), sim::SYNC_BURST.end()));
    }

    std::string dir_;
    std::string link_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

// The current local month as two BCD digits: month 10 becomes 0x10 and month 3 becomes 0x03.
int localMonthBcd() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int month = tm.tm_mon + 1;
    return (month / 10) << 4 | (month % 10);
}

TEST_F(SimProgram, ServesTheCableHandshakeAndPackets) {
    openPort();
    cableHandshake();

    // Register 0x90 holds pin 4321: 43 in the low byte, 21 in the high byte.
    EXPECT_EQ(reply(sim::readRegisterRequest(0x90)), (Bytes{0xAE, 0xAE, 0x15, 0x2B, 0x73}));

    // The month is taken before and after the request, so a month change during the read cannot
    // fail the check.
    const int monthBefore = localMonthBcd();
    const Bytes month = reply(sim::readClockRequest(5));
    const int monthAfter = localMonthBcd();
    ASSERT_EQ(month.size(), 5u);
    EXPECT_EQ(month[0], 0xAE);
    EXPECT_EQ(month[1], 0xAE);
    EXPECT_TRUE(month[3] == monthBefore || month[3] == monthAfter) << "month byte " << int(month[3]);
    // The reply's last byte must pass the same check as a request frame.
    EXPECT_TRUE(sim::hasValidCheck(sim::Frame{month[0], month[1], month[2], month[3], month[4]}));

    // The terminal leaves and comes back: the line must still be there.
    closePort();
    // The port is reopened on the same link, and a second handshake and read must work there.
    openPort();
    cableHandshake();
    EXPECT_EQ(reply(sim::readRegisterRequest(0x90)), (Bytes{0xAE, 0xAE, 0x15, 0x2B, 0x73}));

    closePort();
    // SIGTERM must end the simulator with exit status 0, and it must remove its own COM1 link.
    const int status = stop();
    ASSERT_NE(status, -1) << "the simulator did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::is_symlink(link_)) << "the COM1 link was left behind";
}

// A terminal killed while it held the port exclusively leaves the flag set;
// once its side is closed the simulator clears it, so the next terminal of
// an ordinary user can open the port.
TEST_F(SimProgram, ClearsTheExclusiveFlagWhenTheTerminalCloses) {
    openPort();
    // TIOCEXCL sets exclusive mode, and TIOCGEXCL reads it back as 1.
    ASSERT_EQ(ioctl(fd_, TIOCEXCL), 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(fd_, TIOCGEXCL, &exclusive), 0);
    ASSERT_EQ(exclusive, 1);
    closePort();  // as a kill would: no TIOCNXCL
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Polls every 50 ms for up to 5 s, opening a fresh descriptor each time to read the flag; the
    // loop ends once the flag reads 0.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int probe = open(link_.c_str(), O_RDWR | O_NOCTTY);  // root may open it all the same
        ASSERT_GE(probe, 0);
        ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
        close(probe);
    } while (exclusive && Clock::now() < deadline);
    EXPECT_EQ(exclusive, 0);
}

// What is at the link name when the simulator starts: only a link an earlier
// run left to a pseudo-terminal that is gone is replaced; everything else
// stays as it is and the simulator says why it will not start.
TEST(SimLinkName, NeverReplacesWhatItDidNotMake) {
    // Every case uses the same directory: whatever is at COM1 is removed first and the case's
    // object is planted in its place.
    std::string pattern = (fs::temp_directory_path() / "fw-sim-name-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path link = dir / "COM1";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> extra;  // more options
        bool starts;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"nothing there", [] {}, {}, true, ""},
        {"a stale link of an earlier run", [&] { fs::create_symlink("/dev/pts/999999", link); }, {}, true, ""},
        {"a user's file", [&] { std::ofstream(link) << "meins"; }, {}, false, "COM1 is taken (not a link)"},
        {"a user's link to a real port", [&] { fs::create_symlink("/dev/ttyS0", link); }, {}, false,
         "COM1 is taken (a link to /dev/ttyS0)"},
        {"a device name of nine characters", [] {}, {"--device-name", "Neunzeich"}, false,
         "--device-name takes at most 8 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(link, ec);
        c.plant();
        const bool wasLink = fs::is_symlink(link);
        // The old target is kept, so a started simulator is recognised by a new link target and
        // not by the planted one.
        const std::string before = wasLink ? fs::read_symlink(link).string() : "";
        const std::string log = (dir / "sim.log").string();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            // argv is built as a vector so extra options can be appended; execv takes char*
            // const*, hence the cast, and the strings outlive the call.
            std::vector<const char*> argv{FERNWARTUNG_SIM_BIN, "--dir", dir.c_str()};
            for (const std::string& e : c.extra) argv.push_back(e.c_str());
            argv.push_back(nullptr);
            execv(FERNWARTUNG_SIM_BIN, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        // It either ends at once or starts and puts its link to a live
        // pseudo-terminal in place.
        int status = 0;
        bool ended = false, started = false;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The loop ends when the process exits, when a live link with a new target appears (exists
        // follows the link, so a dangling one does not count), or after 10 s.
        while (Clock::now() < deadline && !ended && !started) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            started = fs::is_symlink(link) && fs::exists(link) && fs::read_symlink(link).string() != before;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A simulator still running is stopped with SIGTERM and reaped, so its log is complete and
        // its link removal can be checked.
        if (!ended) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(started, c.starts) << said;
        if (!c.starts) {
            // A refused start must have exited on its own with a non-zero status and written the
            // expected reason.
            EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) != 0);
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            // Left exactly as it was.
            EXPECT_EQ(fs::is_symlink(link), wasLink);
            if (wasLink) {
                EXPECT_EQ(fs::read_symlink(link).string(), before);
            }
            // A planted regular file must still hold its text.
            if (fs::is_regular_file(link)) {
                std::ifstream file(link);
                std::string content;
                file >> content;
                EXPECT_EQ(content, "meins");
            }
        } else {
            // For the cases that start, the SIGTERM above must have made the simulator remove its
            // link.
            EXPECT_FALSE(fs::is_symlink(link)) << "its own link is removed when it stops";
        }
    }
    // Without an error_code argument, fs::remove_all throws on failure, unlike the error_code form
    // in TearDown.
    fs::remove_all(dir);
}

}  // namespace
