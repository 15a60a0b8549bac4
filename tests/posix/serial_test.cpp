// Serial ports on a real pseudo-terminal linked as COMn in a scratch working
// directory: opening, line settings, reads, writes, waits, modem lines and
// exclusive use.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Generous bound for bytes to cross the pseudo-terminal; only a broken
// backend gets near it.
constexpr int ARRIVAL_MS = 5000;

// Each test gets a fresh pseudo-terminal with a COM1 link in a scratch directory. That directory
// becomes the working directory, where openPort(1) finds the link.
class SerialPort : public testing::Test {
protected:
    void SetUp() override {
        char slaveName[PATH_MAX];
        int slave = -1;
        // The slave is closed at once. The master stays open so the tests can play the far end,
        // and the port opens the slave again through its path.
        ASSERT_EQ(::openpty(&master_, &slave, slaveName, nullptr, nullptr), 0);
        ::close(slave);
        slavePath_ = slaveName;

        char dirTemplate[] = "/tmp/fw-serial-XXXXXX";
        ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
        dir_ = dirTemplate;
        previousDir_ = fs::current_path();
        fs::create_symlink(slavePath_, dir_ / "COM1");
        fs::current_path(dir_);
    }

    void TearDown() override {
        if (port_ != NO_PORT) closePort(port_);
        if (master_ >= 0) ::close(master_);
        // The working directory is restored before the scratch directory is removed, so the
        // process is not left inside a deleted directory.
        fs::current_path(previousDir_);
        fs::remove_all(dir_);
    }

    // Sets 19200 baud, 8 data bits, no parity and no software flow control. stopBits 0 means one
    // stop bit, as the CSTOPB check below shows.
    void openConfigured() {
        port_ = openPort(1);
        ASSERT_NE(port_, NO_PORT);
        PortSettings settings;
        ASSERT_TRUE(getPortSettings(port_, settings));
        settings.baudRate = 19200;
        settings.byteSize = 8;
        settings.parity = 0;
        settings.stopBits = 0;
        settings.dtrControl = 1;
        settings.rtsControl = 1;
        settings.outX = false;
        settings.inX = false;
        ASSERT_TRUE(setPortSettings(port_, settings));
        ASSERT_TRUE(setTxEmptyEvent(port_));
        ASSERT_TRUE(setReadsImmediate(port_));
    }

    // Everything the master side receives until count bytes came.
    std::string readMaster(size_t count) {
        // Stops early on timeout, error or end of file, so a short result shows what did arrive. A
        // single read may also add more than count bytes.
        std::string got;
        while (got.size() < count) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, ARRIVAL_MS) <= 0) break;
            char buffer[256];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // Everything the port receives until count bytes came.
    std::string readFromPort(size_t count) {
        std::string got;
        // waitReadable gives 1 when bytes wait, 0 on timeout and -1 when the line is gone; any
        // result other than 1 ends the loop.
        while (got.size() < count && waitReadable(port_, ARRIVAL_MS) == 1) {
            uint8_t buffer[256];
            int n = readPort(port_, buffer, sizeof buffer);
            // readPort returns 0 when nothing is waiting, and the loop then simply waits again.
            if (n < 0) break;
            got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        }
        return got;
    }

    int master_ = -1;
    int port_ = NO_PORT;
    std::string slavePath_;
    fs::path dir_, previousDir_;
};

TEST_F(SerialPort, SetsUpRaw19200_8N1) {
    openConfigured();
    // The port handle is a file descriptor here, so termios and fcntl read its real settings.
    termios t{};
    ASSERT_EQ(::tcgetattr(port_, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    // CLOCAL ignores the modem lines, HUPCL drops them on the last close, and CREAD enables the
    // receiver.
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & HUPCL);
    // Raw mode means no line editing, echo or signal keys. It also means no output processing, no
    // CR/NL translation, no XON/XOFF and no stripping of the eighth bit.
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
    // VMIN and VTIME of 0, together with O_NONBLOCK, make a read return at once with whatever has
    // arrived, possibly nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_TRUE(::fcntl(port_, F_GETFL) & O_NONBLOCK);
}

TEST_F(SerialPort, SettingsRoundTrip) {
    // A pseudo-terminal always keeps 8 data bits without parity, so only
    // speed, stop bits and flow control can make the round trip here.
    port_ = openPort(1);
    ASSERT_NE(port_, NO_PORT);
    struct Case {
        uint32_t baud;
        uint8_t stopBits;
        bool outX, inX;
    };
    for (const Case c : {Case{19200, 0, false, false}, Case{9600, 2, false, false}, Case{2400, 2, true, true},
                         Case{115200, 0, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.baud << " baud, stop bits " << int(c.stopBits));
        // Each case starts from a default PortSettings and sets only speed, stop bits and flow
        // control.
        PortSettings wanted;
        wanted.baudRate = c.baud;
        wanted.stopBits = c.stopBits;
        wanted.outX = c.outX;
        wanted.inX = c.inX;
        ASSERT_TRUE(setPortSettings(port_, wanted));
        PortSettings read;
        ASSERT_TRUE(getPortSettings(port_, read));
        // Each chosen combination, such as 2400 baud with stop bits 2 and both XON/XOFF directions
        // on, must come back exactly as set.
        EXPECT_EQ(read.baudRate, c.baud);
        EXPECT_EQ(read.byteSize, 8);
        EXPECT_EQ(read.parity, 0);
        EXPECT_EQ(read.stopBits, c.stopBits);
        EXPECT_EQ(read.outX, c.outX);
        EXPECT_EQ(read.inX, c.inX);
        EXPECT_EQ(read.dtrControl, 1);
    }
}

TEST_F(SerialPort, RefusesSettingsTheLineCannotHave) {
    port_ = openPort(1);
    ASSERT_NE(port_, NO_PORT);
    PortSettings good;
    good.baudRate = 19200;
    ASSERT_TRUE(setPortSettings(port_, good));
    // Four copies of the accepted settings, each with one field changed to a value the line cannot
    // take.
    std::vector<PortSettings> bad(4, good);
    bad[0].baudRate = 12345;
    bad[1].byteSize = 9;
    bad[2].parity = 5;
    bad[3].stopBits = 3;
    for (const PortSettings& s : bad) EXPECT_FALSE(setPortSettings(port_, s));
    // A refused setting leaves the line as it was: still 19200 baud and 8 bits.
    PortSettings still;
    ASSERT_TRUE(getPortSettings(port_, still));
    EXPECT_EQ(still.baudRate, 19200u);
    EXPECT_EQ(still.byteSize, 8);
}

TEST_F(SerialPort, ReadsReturnAtOnceWithWhatArrived) {
    openConfigured();
    uint8_t buffer[16];
    // With nothing sent, a read returns 0 instead of blocking, and a 20 ms wait returns 0 for its
    // timeout.
    EXPECT_EQ(readPort(port_, buffer, sizeof buffer), 0);
    EXPECT_EQ(waitReadable(port_, 20), 0);

    const std::string reply("\x02\x00\x04\x01\x4A\r\n\x11\x13\xFF", 10);  // bytes a cooked line would change
    ASSERT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    // All ten bytes must arrive unchanged, with nothing left over afterwards.
    EXPECT_EQ(readFromPort(reply.size()), reply);
    EXPECT_EQ(readPort(port_, buffer, sizeof buffer), 0);
}

TEST_F(SerialPort, WaitReadableWakesWhenBytesArrive) {
    openConfigured();
    // The byte is written 30 ms later, so waitReadable is already waiting when it arrives and must
    // wake well before ARRIVAL_MS.
    std::thread peer([this] {
        ::usleep(30 * 1000);
        ssize_t ignored = ::write(master_, "R", 1);
        (void)ignored;
    });
    int result = waitReadable(port_, ARRIVAL_MS);
    peer.join();
    EXPECT_EQ(result, 1);
    uint8_t b = 0;
    EXPECT_EQ(readPort(port_, &b, 1), 1);
    EXPECT_EQ(b, 'R');
}

TEST_F(SerialPort, WrittenBytesReachTheOtherSide) {
    openConfigured();
    const std::string packet("\x00\x04\x99\x66\xB6\r\n", 7);
    EXPECT_EQ(writePort(port_, reinterpret_cast<const uint8_t*>(packet.data()), static_cast<int>(packet.size())),
              static_cast<int>(packet.size()));
    // waitTxEmpty returns true once the bytes have left, so the master can read the whole packet.
    EXPECT_TRUE(waitTxEmpty(port_));
    EXPECT_EQ(readMaster(packet.size()), packet);

    // On a non-blocking descriptor, writePort can return the full count only by waiting and
    // writing again while the peer thread drains the master. Without that thread, this write could
    // not finish.
    std::string big(20000, 'x');  // more than the pseudo-terminal buffers at once
    std::string received;
    std::thread peer([&] { received = readMaster(big.size()); });
    EXPECT_EQ(writePort(port_, reinterpret_cast<const uint8_t*>(big.data()), static_cast<int>(big.size())),
              static_cast<int>(big.size()));
    peer.join();
    EXPECT_EQ(received, big);
}

TEST_F(SerialPort, PseudoTerminalReadsAsNullModemCable) {
    openConfigured();
    uint32_t lines = 0;
    ASSERT_TRUE(modemStatus(port_, lines));
    // A pseudo-terminal has no modem lines, yet the port reports CTS, DSR and carrier on and
    // nothing else, as a null-modem cable would show.
    EXPECT_EQ(lines, LINE_CTS | LINE_DSR | LINE_CARRIER);
}

TEST_F(SerialPort, IsOpenedExclusively) {
    port_ = openPort(1);
    ASSERT_NE(port_, NO_PORT);
    // A second open in the same process is refused while the first one is held.
    EXPECT_EQ(openPort(1), NO_PORT);

    // Another process is refused as well.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports refusal as exit code 0.
    if (child == 0) ::_exit(openPort(1) == NO_PORT ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    closePort(port_);
    // Once closed, the port can be opened again.
    port_ = openPort(1);
    EXPECT_NE(port_, NO_PORT);
}

// The exclusive flag stays on the pseudo-terminal (whose other side is
// still open) after the process is gone, unless it is taken off: on every
// way out of a process that holds the port, not only through closePort().
TEST_F(SerialPort, ExclusiveFlagIsTakenOffOnEveryWayOut) {
    struct Case {
        const char* name;
        void (*leave)(int port);
        bool signalled;
    };
    // A child exits through _exit(3) only if the raised signal did not end it, which the
    // WIFSIGNALED check then catches.
    const Case cases[] = {
        {"closePort", [](int port) { closePort(port); ::_exit(0); }, false},
        {"exit() with the port open", [](int) { std::exit(0); }, false},
        {"SIGTERM", [](int) { ::raise(SIGTERM); ::_exit(3); }, true},
        {"SIGHUP", [](int) { ::raise(SIGHUP); ::_exit(3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int port = openPort(1);
            // Exit code 2 marks a failed open in the child, which the status checks below then
            // report.
            if (port == NO_PORT) ::_exit(2);
            c.leave(port);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.signalled) {
            // The flag must be off even though the child ended by the signal itself rather than by
            // a normal exit.
            EXPECT_TRUE(WIFSIGNALED(status)) << "ended as the signal's default action would";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const int probe = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);  // root may open it all the same
        ASSERT_GE(probe, 0);
        int exclusive = -1;
        // TIOCGEXCL reads the flag directly, so the check does not depend on whether the open
        // above was refused.
        ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
        ::close(probe);
        EXPECT_EQ(exclusive, 0);
    }
}

TEST_F(SerialPort, WhichEntryIsOpened) {
    // No COM entry exists for 0, 9 or -1, and each of them gives NO_PORT.
    EXPECT_EQ(openPort(0), NO_PORT);
    EXPECT_EQ(openPort(9), NO_PORT);
    EXPECT_EQ(openPort(-1), NO_PORT);
    // A COMn entry is taken even when it leads nowhere: no silent fall-back
    // to another device.
    fs::create_symlink(dir_ / "no-such-device", "COM2");
    // COM2 exists but links to a missing device, and openPort refuses it instead of opening
    // another device.
    EXPECT_EQ(openPort(2), NO_PORT);
    // A plain file is no serial port.
    { std::FILE* f = std::fopen("COM3", "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_EQ(openPort(3), NO_PORT);
}

TEST_F(SerialPort, LineGoneIsAFailureNotSilence) {
    openConfigured();
    ::close(master_);
    // master_ is set to -1 so TearDown does not close it a second time.
    master_ = -1;
    uint8_t buffer[8];
    // With the far end closed, every call reports failure; waitReadable gives -1, not the 0 it
    // gives for a timeout.
    EXPECT_EQ(readPort(port_, buffer, sizeof buffer), -1);
    EXPECT_EQ(waitReadable(port_, ARRIVAL_MS), -1);
    EXPECT_EQ(writePort(port_, buffer, 1), -1);
    EXPECT_FALSE(waitTxEmpty(port_));
}

}  // namespace
