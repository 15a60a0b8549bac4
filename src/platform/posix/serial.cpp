// Serial ports COM1..COM8 on termios. COMn is an entry named COMn in the
// working directory when there is one (a link to any device), otherwise
// /dev/ttyS<n-1>. A port is ours alone: TIOCEXCL keeps other programs out,
// flock() also other opens by root and by this very process. The flag is
// taken off again on every way out, not only by closePort().
//
// A line that is gone for good (the other side of a pseudo-terminal closed,
// a USB adapter pulled out) is a failure of reads, writes and waits, not an
// endless string of empty reads: the handle will never work again, and the
// program says so instead of retrying for ever or spinning on it.
#include "platform/platform.h"

#include "platform/posix/fd_io.h"
#include "platform/posix/terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// A write that makes no progress for this long has met a dead line.
constexpr int WRITE_STALL_MS = 10000;
// The program's writes take milliseconds to leave at 19200 baud; a
// transmitter still busy after this long is wedged (a USB adapter that hangs)
// and would otherwise hold the program for ever.
constexpr int TX_EMPTY_LIMIT_MS = 5000;
// Device numbers of pseudo-terminal ends that a program opens as a line
// (/dev/pts/N).
constexpr unsigned PTY_SLAVE_MAJOR_FIRST = 136;
constexpr unsigned PTY_SLAVE_MAJOR_LAST = 143;

struct Speed {
    uint32_t baud;
    speed_t code;
};
constexpr std::array<Speed, 27> SPEEDS = {{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {4000000, B4000000},
}};

// The ports open now, for the ways out that skip closePort(): a fatal box,
// exit(), a terminating signal. The exclusive flag outlives the process on
// the device (a pseudo-terminal its other side keeps), so it is taken off
// there too. Plain data: a signal handler reads it.
constexpr int MAX_OPEN_PORTS = 8;
struct ExclusivePorts {
    volatile sig_atomic_t fds[MAX_OPEN_PORTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool exitHookSet = false;
};
ExclusivePorts exclusivePorts;

// Safe in a signal handler: one ioctl per open port.
void releasePorts() {
    for (auto& slot : exclusivePorts.fds)
        if (slot >= 0) ::ioctl(slot, TIOCNXCL);
}

void remember(int fd) {
    if (!exclusivePorts.exitHookSet) {
        exclusivePorts.exitHookSet = true;
        std::atexit(releasePorts);
        posix::catchTerminatingSignals(releasePorts);
    }
    for (auto& slot : exclusivePorts.fds)
        if (slot < 0) {
            slot = fd;
            return;
        }
}

void forget(int fd) {
    for (auto& slot : exclusivePorts.fds)
        if (slot == fd) slot = -1;
}

// A pseudo-terminal has no modem-control lines; exactly these errors say so.
bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

bool lineGone(int port) {
    pollfd pfd{port, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// What lies below an open port's queue, looked up once when it is opened:
// a pseudo-terminal hands each write straight to its other end, a UART
// tells when its transmitter has run empty, anything else (a USB adapter
// with a buffer of its own) only tcdrain knows about.
enum class Transmitter : uint8_t { Other, PseudoTerminal, Uart };
struct OpenPort {
    int fd;
    Transmitter transmitter;
};
std::vector<OpenPort> openPorts;

Transmitter transmitterOf(int fd) {
    struct stat device {};
    if (::fstat(fd, &device) == 0 && S_ISCHR(device.st_mode) && major(device.st_rdev) >= PTY_SLAVE_MAJOR_FIRST &&
        major(device.st_rdev) <= PTY_SLAVE_MAJOR_LAST)
        return Transmitter::PseudoTerminal;
    int status = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &status) == 0) return Transmitter::Uart;
    return Transmitter::Other;
}

// Everything written has left: nothing waits in the driver's queue and
// nothing below it. Then waitTxEmpty needs no tcdrain, and no timer armed
// for its limit, for every packet. A failing call (a line that is gone)
// takes the full wait, which reports it.
bool alreadySent(int port) {
    const auto open = std::find_if(openPorts.begin(), openPorts.end(), [port](const OpenPort& p) { return p.fd == port; });
    if (open == openPorts.end() || open->transmitter == Transmitter::Other) return false;
    int queued = 0;
    if (::ioctl(port, TIOCOUTQ, &queued) != 0 || queued != 0) return false;
    if (open->transmitter == Transmitter::PseudoTerminal) return true;
    int status = 0;
    return ::ioctl(port, TIOCSERGETLSR, &status) == 0 && (status & TIOCSER_TEMT) != 0;
}

bool setLine(int port, int line, bool on) {
    if (::ioctl(port, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return noModemLines(errno);
}

}  // namespace

int openPort(int number) {
    if (number < 1 || number > 8) return NO_PORT;
    std::string path = "COM" + std::to_string(number);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) path = "/dev/ttyS" + std::to_string(number - 1);

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NO_PORT;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return NO_PORT;
    }
    std::erase_if(openPorts, [fd](const OpenPort& p) { return p.fd == fd; });
    openPorts.push_back({fd, transmitterOf(fd)});
    remember(fd);
    return fd;
}

bool getPortSettings(int port, PortSettings& settings) {
    struct termios t {};
    if (port < 0 || ::tcgetattr(port, &t) != 0) return false;

    speed_t code = ::cfgetospeed(&t);
    settings.baudRate = 0;
    for (const Speed& s : SPEEDS)
        if (s.code == code) settings.baudRate = s.baud;
    switch (t.c_cflag & CSIZE) {
        case CS5: settings.byteSize = 5; break;
        case CS6: settings.byteSize = 6; break;
        case CS7: settings.byteSize = 7; break;
        default: settings.byteSize = 8; break;
    }
    if (!(t.c_cflag & PARENB)) settings.parity = 0;
    else if (t.c_cflag & CMSPAR) settings.parity = t.c_cflag & PARODD ? 3 : 4;
    else settings.parity = t.c_cflag & PARODD ? 1 : 2;
    settings.stopBits = t.c_cflag & CSTOPB ? 2 : 0;

    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(port, TIOCMGET, &lines) != 0 && !noModemLines(errno)) return false;
    settings.dtrControl = lines & TIOCM_DTR ? 1 : 0;
    settings.rtsControl = t.c_cflag & CRTSCTS ? 2 : lines & TIOCM_RTS ? 1 : 0;
    settings.binary = true;
    settings.outX = t.c_iflag & IXON;
    settings.inX = t.c_iflag & IXOFF;
    return true;
}

bool setPortSettings(int port, const PortSettings& settings) {
    struct termios t {};
    if (port < 0 || ::tcgetattr(port, &t) != 0) return false;

    const Speed* speed = nullptr;
    for (const Speed& s : SPEEDS)
        if (s.baud == settings.baudRate) speed = &s;
    if (!speed || settings.byteSize < 5 || settings.byteSize > 8 || settings.parity > 4 || settings.stopBits > 2)
        return false;

    // Raw bytes both ways.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);

    static constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZES[settings.byteSize - 5];
    if (settings.parity == 1 || settings.parity == 3) t.c_cflag |= PARENB | PARODD;
    if (settings.parity == 2 || settings.parity == 4) t.c_cflag |= PARENB;
    if (settings.parity >= 3) t.c_cflag |= CMSPAR;
    if (settings.stopBits != 0) t.c_cflag |= CSTOPB;  // 1.5 with 5 data bits, else 2
    if (settings.rtsControl == 2) t.c_cflag |= CRTSCTS;
    if (settings.outX) t.c_iflag |= IXON;
    if (settings.inX) t.c_iflag |= IXOFF;
    // CLOCAL: a dropped carrier is read from the lines (modemStatus), not a
    // hang-up that kills the handle. HUPCL: closing drops DTR, which ends a
    // modem's call.
    t.c_cflag |= CREAD | CLOCAL | HUPCL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed->code) != 0 || ::cfsetospeed(&t, speed->code) != 0) return false;
    if (::tcsetattr(port, TCSANOW, &t) != 0) return false;

    return setLine(port, TIOCM_DTR, settings.dtrControl != 0) && setLine(port, TIOCM_RTS, settings.rtsControl != 0);
}

bool setTxEmptyEvent(int port) {
    // tcdrain() in waitTxEmpty needs no preparation; the port must be valid.
    return port >= 0 && ::fcntl(port, F_GETFD) != -1;
}

bool setReadsImmediate(int port) {
    struct termios t {};
    if (port < 0 || ::tcgetattr(port, &t) != 0) return false;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(port, TCSANOW, &t) != 0) return false;
    int flags = ::fcntl(port, F_GETFL);
    return flags != -1 && ::fcntl(port, F_SETFL, flags | O_NONBLOCK) != -1;
}

int readPort(int port, uint8_t* buffer, int max) {
    if (port < 0 || !buffer || max < 0) return -1;
    if (max == 0) return 0;
    for (;;) {
        ssize_t n = ::read(port, buffer, static_cast<size_t>(max));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return lineGone(port) ? -1 : 0;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

int writePort(int port, const uint8_t* data, int count) {
    if (port < 0 || count < 0 || (count > 0 && !data)) return -1;
    if (count == 0) return 0;
    return posix::writeAll(port, data, static_cast<size_t>(count), WRITE_STALL_MS) ? count : -1;
}

bool waitTxEmpty(int port) {
    if (port < 0) return false;
    if (alreadySent(port)) return true;
    return posix::callWithin(::tcdrain, port, TX_EMPTY_LIMIT_MS) == 1;
}

int waitReadable(int port, uint32_t timeoutMs) {
    if (port < 0) return -1;
    flushScreen();
    uint32_t start = timeMs();
    for (;;) {
        uint32_t elapsed = timeMs() - start;
        uint32_t remaining = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        pollfd pfd{port, POLLIN, 0};
        int r = ::poll(&pfd, 1, static_cast<int>(std::min<uint32_t>(remaining, 0x7FFFFFFF)));
        if (r < 0 && errno == EINTR) {
            flushScreen();  // a resize, perhaps
            continue;
        }
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (!(pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return 1;
        // Hung up or broken: what is still buffered may be read, then it fails.
        int waiting = 0;
        return ::ioctl(port, FIONREAD, &waiting) == 0 && waiting > 0 ? 1 : -1;
    }
}

bool modemStatus(int port, uint32_t& lines) {
    if (port < 0) return false;
    int bits = 0;
    if (::ioctl(port, TIOCMGET, &bits) != 0) {
        if (!noModemLines(errno)) return false;
        // No modem lines: a null-modem cable with full handshake loopback.
        lines = LINE_CTS | LINE_DSR | LINE_CARRIER;
        return true;
    }
    lines = 0;
    if (bits & TIOCM_CTS) lines |= LINE_CTS;
    if (bits & TIOCM_DSR) lines |= LINE_DSR;
    if (bits & TIOCM_RNG) lines |= LINE_RING;
    if (bits & TIOCM_CAR) lines |= LINE_CARRIER;
    return true;
}

void closePort(int port) {
    if (port < 0) return;
    // The exclusive flag stays on the device while anyone else still has it
    // open; take it off so that the port can be opened again.
    ::ioctl(port, TIOCNXCL);
    forget(port);
    ::close(port);
    std::erase_if(openPorts, [port](const OpenPort& p) { return p.fd == port; });
}

