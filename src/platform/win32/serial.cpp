// Serial ports COM1..COM8 through the Windows serial calls, on \\.\COMn so
// that the name is a device whatever the working directory holds. The handle
// is opened for overlapped I/O: that is what lets every wait have a bound
// (a write into a blocked line, a transmitter that never empties, a wait for
// the reply) without a thread. Reads still return at once with what has
// arrived (the read time-outs say so).
#include "platform/platform.h"

#include <windows.h>

#include <array>
#include <string>

namespace {

// The program's writes take milliseconds at 19200 baud; a write or a
// transmitter still busy after this long has met a dead or wedged line.
constexpr DWORD WRITE_LIMIT_MS = 10000;
constexpr DWORD TX_EMPTY_LIMIT_MS = 5000;
// A wait for line events is looked at again this often, in case an event
// came before the wait began and the driver keeps no record of it.
constexpr DWORD EVENT_RECHECK_MS = 20;

struct Port {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;  // for the overlapped calls, one at a time
};
std::array<Port, 9> ports;  // by port number; 0 unused

Port* portOf(int port) {
    if (port < 1 || port > 8 || ports[port].handle == INVALID_HANDLE_VALUE) return nullptr;
    return &ports[port];
}

// Waits for an overlapped call up to ms; on time-out cancels it. True when it
// completed, with the count it transferred.
bool finish(Port& p, OVERLAPPED& ov, BOOL started, DWORD ms, DWORD& transferred) {
    transferred = 0;
    if (!started) {
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        if (::WaitForSingleObject(ov.hEvent, ms) != WAIT_OBJECT_0) {
            ::CancelIo(p.handle);
            ::GetOverlappedResult(p.handle, &ov, &transferred, TRUE);
            return false;
        }
    }
    return ::GetOverlappedResult(p.handle, &ov, &transferred, TRUE) != 0;
}

// One wait for the line events in the port's mask, at most ms. The events
// seen, 0 on time-out or failure.
DWORD waitEvents(Port& p, DWORD ms) {
    OVERLAPPED ov{};
    ov.hEvent = p.event;
    ::ResetEvent(p.event);
    DWORD events = 0, ignored = 0;
    const BOOL started = ::WaitCommEvent(p.handle, &events, &ov);
    return finish(p, ov, started, ms, ignored) ? events : 0;
}

bool queues(Port& p, DWORD& in, DWORD& out) {
    COMSTAT status{};
    DWORD errors = 0;
    if (!::ClearCommError(p.handle, &errors, &status)) return false;
    in = status.cbInQue;
    out = status.cbOutQue;
    return true;
}

}  // namespace

int openPort(int number) {
    if (number < 1 || number > 8 || ports[number].handle != INVALID_HANDLE_VALUE) return NO_PORT;
    const std::string name = "\\\\.\\COM" + std::to_string(number);
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return NO_PORT;
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        ::CloseHandle(h);
        return NO_PORT;
    }
    ports[number] = Port{h, event};
    return number;
}

bool getPortSettings(int port, PortSettings& settings) {
    Port* p = portOf(port);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!p || !::GetCommState(p->handle, &dcb)) return false;
    settings.baudRate = dcb.BaudRate;
    settings.byteSize = dcb.ByteSize;
    settings.parity = dcb.Parity;
    settings.stopBits = dcb.StopBits;
    settings.dtrControl = static_cast<uint8_t>(dcb.fDtrControl);
    settings.rtsControl = static_cast<uint8_t>(dcb.fRtsControl);
    settings.binary = dcb.fBinary;
    settings.outX = dcb.fOutX;
    settings.inX = dcb.fInX;
    return true;
}

// The flow-control inputs (CTS, DSR), DSR sensitivity, transmit after XOFF
// and the error character keep what the port had; parity checking follows
// the parity, no null stripping, and errors never abort reads and writes.
bool setPortSettings(int port, const PortSettings& settings) {
    Port* p = portOf(port);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!p || !::GetCommState(p->handle, &dcb)) return false;
    dcb.BaudRate = settings.baudRate;
    dcb.ByteSize = settings.byteSize;
    dcb.Parity = settings.parity;
    dcb.StopBits = settings.stopBits;
    dcb.fBinary = settings.binary ? 1 : 0;
    dcb.fParity = settings.parity != NOPARITY ? 1 : 0;
    dcb.fDtrControl = settings.dtrControl & 3;
    dcb.fRtsControl = settings.rtsControl & 3;
    dcb.fOutX = settings.outX ? 1 : 0;
    dcb.fInX = settings.inX ? 1 : 0;
    dcb.fNull = 0;
    dcb.fAbortOnError = 0;
    return ::SetCommState(p->handle, &dcb) != 0;
}

// Received characters are in the mask too, so that waitReadable can sleep
// until they come; waitTxEmpty looks only at the transmit-empty event.
bool setTxEmptyEvent(int port) {
    Port* p = portOf(port);
    return p && ::SetCommMask(p->handle, EV_TXEMPTY | EV_RXCHAR) != 0;
}

bool setReadsImmediate(int port) {
    Port* p = portOf(port);
    if (!p) return false;
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    // Writes are bounded by the wait in writePort, not by the driver.
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = 0;
    return ::SetCommTimeouts(p->handle, &t) != 0;
}

int readPort(int port, uint8_t* buffer, int max) {
    Port* p = portOf(port);
    if (!p || !buffer || max < 0) return -1;
    if (max == 0) return 0;
    // Only what has arrived is read. The read time-outs say the same, but an
    // overlapped read on wine waits for data whatever they say.
    DWORD in = 0, out = 0;
    if (!queues(*p, in, out)) return -1;
    if (in == 0) return 0;
    OVERLAPPED ov{};
    ov.hEvent = p->event;
    ::ResetEvent(p->event);
    DWORD n = 0;
    const DWORD want = in < static_cast<DWORD>(max) ? in : static_cast<DWORD>(max);
    const BOOL started = ::ReadFile(p->handle, buffer, want, &n, &ov);
    if (!finish(*p, ov, started, WRITE_LIMIT_MS, n)) return -1;
    return static_cast<int>(n);
}

int writePort(int port, const uint8_t* data, int count) {
    Port* p = portOf(port);
    if (!p || count < 0 || (count > 0 && !data)) return -1;
    if (count == 0) return 0;
    OVERLAPPED ov{};
    ov.hEvent = p->event;
    ::ResetEvent(p->event);
    DWORD n = 0;
    const BOOL started = ::WriteFile(p->handle, data, static_cast<DWORD>(count), &n, &ov);
    if (!finish(*p, ov, started, WRITE_LIMIT_MS, n) || n != static_cast<DWORD>(count)) return -1;
    return count;
}

bool waitTxEmpty(int port) {
    Port* p = portOf(port);
    if (!p) return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD in = 0, out = 0;
        if (!queues(*p, in, out)) return false;
        // An empty queue is the end of the wait even when the event came
        // before we looked (or the driver does not report it).
        if (out == 0) return true;
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= TX_EMPTY_LIMIT_MS) return false;
        const DWORD left = TX_EMPTY_LIMIT_MS - elapsed;
        if (waitEvents(*p, left < EVENT_RECHECK_MS ? left : EVENT_RECHECK_MS) & EV_TXEMPTY) return true;
    }
}

int waitReadable(int port, uint32_t timeoutMs) {
    Port* p = portOf(port);
    if (!p) return -1;
    flushScreen();
    const uint32_t start = timeMs();
    for (;;) {
        DWORD in = 0, out = 0;
        if (!queues(*p, in, out)) return -1;
        if (in > 0) return 1;
        const uint32_t elapsed = timeMs() - start;
        if (elapsed >= timeoutMs) return 0;
        const uint32_t left = timeoutMs - elapsed;
        waitEvents(*p, left < EVENT_RECHECK_MS ? left : EVENT_RECHECK_MS);
    }
}

bool modemStatus(int port, uint32_t& lines) {
    Port* p = portOf(port);
    DWORD status = 0;
    if (!p) return false;
    if (!::GetCommModemStatus(p->handle, &status)) {
        // A port without modem-control lines (wine on a pseudo-terminal says
        // exactly "not supported"): a null-modem cable with full handshake
        // loopback, as on Linux. Any other error is a real failure.
        if (::GetLastError() != ERROR_NOT_SUPPORTED) return false;
        lines = LINE_CTS | LINE_DSR | LINE_CARRIER;
        return true;
    }
    lines = 0;
    if (status & MS_CTS_ON) lines |= LINE_CTS;
    if (status & MS_DSR_ON) lines |= LINE_DSR;
    if (status & MS_RING_ON) lines |= LINE_RING;
    if (status & MS_RLSD_ON) lines |= LINE_CARRIER;
    return true;
}

void closePort(int port) {
    Port* p = portOf(port);
    if (!p) return;
    ::CloseHandle(p->handle);
    ::CloseHandle(p->event);
    *p = Port{};
}
