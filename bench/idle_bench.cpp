// Idle benchmark: the real fernwartung in an 80 x 25 pseudo-terminal against
// fernwartung-sim by cable. Prints how long the program takes from its start
// to the first connected screen (the Info screen) beyond the fixed waits of
// the connection, what the idle Info screen and the idle main menu cost
// (bytes per second sent to the terminal and processor use), and the
// program's peak resident memory.
//
//   idle_bench <fernwartung> <fernwartung-sim> [seconds per screen]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of a running process, in seconds: from the scheduler's
// nanosecond count where the kernel keeps one, else user and system time in
// clock ticks.
double processorSeconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long runNs = 0;
    if (schedstat >> runNs) return static_cast<double>(runNs) / 1e9;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Terminal {
    int master = -1;
    std::string output;

    size_t read(int timeoutMs) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return 0;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) return 0;
        output.append(buffer, static_cast<size_t>(n));
        return static_cast<size_t>(n);
    }
    bool await(const std::string& text, double seconds) {
        const double end = wallSeconds() + seconds;
        while (wallSeconds() < end) {
            if (output.find(text) != std::string::npos) return true;
            read(50);
        }
        return false;
    }
    void type(const std::string& keys) {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
    }
};

// What the terminal sent on the line, from the simulator's transcript
// (lines "12.345 > 00 10 99 66 A2  |.....|").
std::string sentBytes(const std::string& transcript) {
    std::ifstream in(transcript);
    std::string line, sent;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, direction, word;
        words >> time >> direction;
        if (direction != ">") continue;
        while (words >> word && word.size() == 2 && word[0] != '|') sent += static_cast<char>(std::stoi(word, nullptr, 16));
    }
    return sent;
}

// The fixed waits of a cable connection up to now, in ms: the modem probe's
// 3 s, the ring's 1 s for the controller's answer, 59 ms per synchronisation
// burst (9 + 50) and 10 ms per exchange (the wait after sending, which
// covers the simulator's 5 ms reply delay).
struct FixedWaits {
    int bursts = 0;
    int exchanges = 0;
    double ms = 0;
};

FixedWaits fixedWaits(const std::string& sent) {
    static const std::string CONNECT = "\r\nCONNECT 38000\r\n";
    static const std::string BURST = "\xF2\xBD\xE2\xBC\xF4\xEE\xE4\xD7\xF1\xB8\xE6\x0D\x3B\x8F\x4F\x1C";
    FixedWaits waits;
    const size_t connected = sent.find(CONNECT);
    if (connected == std::string::npos) return waits;
    size_t framed = 0;
    for (size_t at = connected + CONNECT.size(); at < sent.size();) {
        if (sent.compare(at, BURST.size(), BURST) == 0) {
            ++waits.bursts;
            at += BURST.size();
        } else {
            ++framed;
            ++at;
        }
    }
    waits.exchanges = static_cast<int>(framed / 5);
    // The screen shows during the wait after the Info screen's first request,
    // so that wait has only begun: it is not counted (if the simulator has
    // not written that request yet, one wait too few is counted, which only
    // makes the figure beyond the waits larger).
    waits.ms = 3000 + 1000 + 59.0 * waits.bursts + 10.0 * std::max(0, waits.exchanges - 1);
    return waits;
}

// Peak resident set of a running process, in kB (VmHWM).
long peakResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Prints the figures of one screen left alone, each beside its goal.
void measure(const char* what, Terminal& terminal, pid_t program, double seconds, double processorGoalPercent) {
    const size_t bytes0 = terminal.output.size();
    const double wall0 = wallSeconds(), cpu0 = processorSeconds(program);
    while (wallSeconds() - wall0 < seconds) terminal.read(100);
    const double wall = wallSeconds() - wall0, cpu = processorSeconds(program) - cpu0;
    std::printf("%-22s %7.1f bytes/s to the terminal (goal < 1024), processor %.2f%% of one core (goal < %.1f%%)\n",
                what, static_cast<double>(terminal.output.size() - bytes0) / wall, 100 * cpu / wall,
                processorGoalPercent);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: idle_bench <fernwartung> <fernwartung-sim> [seconds per screen]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 20;
    char pattern[] = "/tmp/fernwartung-idle-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/fernwartung.ini") << "1\n\n\n\n";
    const std::string transcript = dir + "/transcript.txt";

    const pid_t sim = fork();
    if (sim == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execl(argv[2], argv[2], "--dir", dir.c_str(), "--mode", "cable", "--transcript", transcript.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/COM1"); ++i) usleep(20000);

    const std::string programPath = std::filesystem::absolute(argv[1]).string();
    Terminal terminal;
    winsize size{25, 80, 0, 0};
    const double started = wallSeconds();
    const pid_t program = forkpty(&terminal.master, nullptr, nullptr, &size);
    if (program == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(programPath.c_str(), "fernwartung", static_cast<char*>(nullptr));
        _exit(127);
    }

    int result = 0;
    if (!terminal.await("Info", 20)) {
        std::fprintf(stderr, "no Info screen; the terminal got:\n%s\n", terminal.output.c_str());
        result = 1;
    } else {
        const double toScreenMs = (wallSeconds() - started) * 1000;
        const double cpuMs = processorSeconds(program) * 1000;
        const FixedWaits waits = fixedWaits(sentBytes(transcript));
        std::printf("start to the first connected screen (Info): %.0f ms, fixed waits %.0f ms (probe 3000, ring 1000, "
                    "%d bursts x 59, %d exchanges x 10): %.1f ms beyond them (goal < 50); processor %.1f ms\n",
                    toScreenMs, waits.ms, waits.bursts, std::max(0, waits.exchanges - 1), toScreenMs - waits.ms, cpuMs);
        terminal.read(2000);
        measure("idle Info screen:", terminal, program, seconds, 0.5);
        terminal.type("\x1b");
        terminal.await("HAUPTMEN", 10);
        terminal.read(3000);
        measure("idle main menu:", terminal, program, seconds, 1.0);
        std::printf("peak resident memory:  %ld kB (goal < 8192)\n", peakResidentKb(program));
        terminal.type("\x1b");
        terminal.read(500);
        terminal.type("\x1b[B");
        terminal.read(500);
        terminal.type("\r");
    }
    for (int i = 0; i < 50 && waitpid(program, nullptr, WNOHANG) == 0; ++i) terminal.read(100);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::filesystem::remove_all(dir);
    return result;
}
