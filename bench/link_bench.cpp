// Link benchmark: the real program code on the POSIX backend, through a
// pseudo-terminal, against fernwartung-sim. Prints exchanges per second, the
// program's own time per exchange beyond the fixed 10 ms wait and the
// simulator's reply delay, and the processor time a silent controller costs
// over the eight tries of one transaction.
//
//   link_bench <path to fernwartung-sim> [exchanges]
#include "session/session.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "platform/platform.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Longer than the fixed 10 ms wait after sending, which it overlaps, so that
// everything beyond it is the program's (and the line's) own time.
constexpr int REPLY_DELAY_MS = 15;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void writeText(int port, const std::string& text) {
    writePort(port, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    waitTxEmpty(port);
}

// The cable handshake: ring, wait for the controller's ATA, connect.
bool connectCable(int port) {
    writeText(port, "\r\nRING\r\n");
    std::string heard;
    const uint32_t deadline = timeMs() + 3000;
    while (heard.find("ATA") == std::string::npos && static_cast<int32_t>(deadline - timeMs()) > 0) {
        if (waitReadable(port, 100) <= 0) continue;
        uint8_t buffer[64];
        int n = readPort(port, buffer, sizeof buffer);
        if (n > 0) heard.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    if (heard.find("ATA") == std::string::npos) return false;
    writeText(port, "\r\nCONNECT 38000\r\n");
    sleepMs(500);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: link_bench <fernwartung-sim> [exchanges]\n");
        return 2;
    }
    const int exchanges = argc > 2 ? std::atoi(argv[2]) : 300;
    char pattern[] = "/tmp/fernwartung-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);

    int toSim[2];
    if (pipe(toSim) != 0) return 1;
    const pid_t sim = fork();
    if (sim == 0) {
        dup2(toSim[0], 0);
        close(toSim[1]);
        const std::string delay = std::to_string(REPLY_DELAY_MS);
        execl(argv[1], argv[1], "--dir", dir.c_str(), "--port", "1", "--mode", "cable", "--reply-delay",
              delay.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toSim[0]);
    for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/COM1"); ++i) usleep(20000);
    std::filesystem::current_path(dir);

    int port = openPort(1);
    PortSettings settings;
    if (port == NO_PORT || !getPortSettings(port, settings)) {
        std::fprintf(stderr, "cannot open COM1 in %s\n", dir.c_str());
        return 1;
    }
    settings.baudRate = 19200;
    settings.byteSize = 8;
    settings.parity = 0;
    settings.stopBits = 0;
    setPortSettings(port, settings);
    setTxEmptyEvent(port);
    setReadsImmediate(port);
    session.portHandle = port;
    if (!connectCable(port)) {
        std::fprintf(stderr, "the simulator did not answer the ring\n");
        return 1;
    }
    deviceIdentity.firmwareVersion = 20;

    readRegister(0x10);  // the connection's burst, outside the measurement
    double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    for (int i = 0; i < exchanges; ++i) readRegister(static_cast<uint8_t>(0x10 + i % 16));
    const double wall = wallSeconds() - wall0, cpu = cpuSeconds() - cpu0;
    const double perExchangeMs = wall * 1000 / exchanges;
    std::printf("exchanges:              %d, %u failed tries\n", exchanges, linkStats.Retrys);
    std::printf("exchanges per second:   %.1f\n", exchanges / wall);
    std::printf("wall time per exchange: %.3f ms\n", perExchangeMs);
    // The 10 ms wait runs while the simulator waits out its reply delay.
    std::printf("beyond the 10 ms wait and the %d ms reply delay: %.3f ms (pty included; goal < 1 ms)\n",
                REPLY_DELAY_MS, perExchangeMs - REPLY_DELAY_MS);
    std::printf("processor time per exchange: %.3f ms (goal < 0.06 ms)\n", cpu * 1000 / exchanges);

    // A controller that stops answering: eight tries, each a burst and a
    // 1000 ms wait, as one transaction makes them before it gives up.
    if (write(toSim[1], "stop\n", 5) != 5) return 1;
    sleepMs(200);
    wall0 = wallSeconds();
    cpu0 = cpuSeconds();
    int failed = 0;
    for (int i = 0; i < 8; ++i) {
        if (!linkState.linkSynchronised) sendSyncBurst();
        linkState.packet.bytes = {0x00, 0x10, 0x99, 0x66, 0xA2};
        linkState.packet.length = 5;
        if (!exchangePacket()) ++failed;
    }
    const double silentWall = wallSeconds() - wall0, silentCpu = cpuSeconds() - cpu0;
    std::printf("silent controller:      %d of 8 tries failed in %.2f s, processor %.1f ms = %.3f%% of one core\n",
                failed, silentWall, silentCpu * 1000, 100 * silentCpu / silentWall);

    closePort(port);
    close(toSim[1]);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
