// The Windows backend's serial port under wine, against fernwartung-sim on a
// pseudo-terminal that wine has as COM1 (scripts/test-windows sets it up):
// open and configure the port as start-up does, then the cable handshake
// (the terminal rings, the controller answers ATA) through writePort,
// waitTxEmpty, waitReadable and readPort.
//
// The modem lines are reported, not required: a pseudo-terminal has none,
// and wine then fails GetCommModemStatus, which ends the real program at
// start-up ("GetCommModemstatus Comport"). With --need-lines it is a failure
// here too, for the day wine or the line behind COM1 has them.
#include "platform/platform.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void step(const char* what, bool ok) {
    std::printf("%-44s %s", what, ok ? "ok" : "FAILED");
    if (!ok) std::printf(" (Windows error %lu)", ::GetLastError());
    std::printf("\n");
    if (!ok) ++failures;
}

// Reads until the text has come or ms have passed.
bool awaitText(int port, const std::string& text, uint32_t ms, std::string& seen) {
    const uint32_t start = timeMs();
    while (seen.find(text) == std::string::npos) {
        const uint32_t elapsed = timeMs() - start;
        if (elapsed >= ms) return false;
        if (waitReadable(port, ms - elapsed) < 0) return false;
        uint8_t buffer[64];
        const int n = readPort(port, buffer, sizeof buffer);
        if (n < 0) return false;
        seen.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool needLines = argc > 1 && std::strcmp(argv[1], "--need-lines") == 0;
    const int port = openPort(1);
    step("CreateFile \\\\.\\COM1", port != NO_PORT);
    if (port == NO_PORT) return 1;

    PortSettings settings;
    step("GetCommState", getPortSettings(port, settings));
    settings.baudRate = 19200;
    settings.byteSize = 8;
    settings.parity = 0;
    settings.stopBits = 0;
    settings.dtrControl = 1;
    settings.rtsControl = 1;
    settings.binary = true;
    settings.outX = settings.inX = false;
    step("SetCommState 19200 8N1, DTR and RTS on", setPortSettings(port, settings));
    PortSettings applied;
    step("settings read back", getPortSettings(port, applied) && applied.baudRate == 19200 &&
                                   applied.byteSize == 8 && applied.parity == 0 && applied.stopBits == 0);
    step("SetCommMask EV_TXEMPTY", setTxEmptyEvent(port));
    step("SetCommTimeouts (reads return at once)", setReadsImmediate(port));

    uint32_t lines = 0;
    const bool haveLines = modemStatus(port, lines);
    std::printf("%-44s %s", "GetCommModemStatus", haveLines ? "ok" : "failed");
    if (haveLines) std::printf(" (CTS %d, DSR %d, carrier %d)", (lines & LINE_CTS) != 0, (lines & LINE_DSR) != 0,
                               (lines & LINE_CARRIER) != 0);
    else std::printf(" (Windows error %lu: no modem lines behind COM1)", ::GetLastError());
    std::printf("\n");
    if (needLines && !haveLines) ++failures;

    // A read with nothing there returns at once, empty.
    uint8_t none[8];
    const uint32_t before = timeMs();
    const int early = readPort(port, none, sizeof none);
    step("ReadFile with nothing there returns at once", early == 0 && timeMs() - before < 200);

    const std::string ring = "\r\nRING\r\n";
    step("WriteFile RING", writePort(port, reinterpret_cast<const uint8_t*>(ring.data()),
                                     static_cast<int>(ring.size())) == static_cast<int>(ring.size()));
    const uint32_t sent = timeMs();
    step("WaitCommEvent EV_TXEMPTY (bounded)", waitTxEmpty(port));
    std::printf("%-44s %u ms\n", "  transmit-empty wait took", timeMs() - sent);
    std::string seen;
    step("the controller answers ATA", awaitText(port, "ATA", 3000, seen));
    std::printf("%-44s %u ms\n", "  answer came after", timeMs() - sent);

    // Nothing more comes: a wait for input ends at its time-out.
    const uint32_t quiet = timeMs();
    const int r = waitReadable(port, 300);
    const uint32_t waited = timeMs() - quiet;
    step("a quiet line times out after 300 ms", r == 0 && waited >= 290 && waited < 1000);

    closePort(port);
    const int again = openPort(1);
    step("the port opens again after closing", again != NO_PORT);
    if (again != NO_PORT) closePort(again);
    std::printf("%s\n", failures == 0 ? "serial line: passed" : "serial line: FAILED");
    return failures == 0 ? 0 : 1;
}
