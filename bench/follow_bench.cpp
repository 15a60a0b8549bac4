// Idle cost of fernwartung-log --follow: it follows a log (with an alarm
// command) that nothing writes, and after a settling second this prints
// its processor time and its wake-ups (voluntary context switches) over
// the measured span, and its peak resident memory.
//
//   follow_bench [seconds]          (default 60)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Processor time in nanoseconds from the scheduler's count.
unsigned long long processorNs(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    schedstat >> ns;
    return ns;
}

// A field of /proc/PID/status ("voluntary_ctxt_switches", "VmHWM").
long statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "fw-follow-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    std::ofstream(dir / "fernwartung.txt", std::ios::binary)
        << "******************** Testbad 07:05:09  06.12.26 ******************\r\n\r\n\r\n";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execl(FERNWARTUNG_LOG_BIN, FERNWARTUNG_LOG_BIN, "--follow", "fernwartung.txt", "--on-alarm", "true",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    sleep(1);
    const unsigned long long ns0 = processorNs(pid);
    const long wakes0 = statusField(pid, "voluntary_ctxt_switches");
    sleep(static_cast<unsigned>(seconds));
    const unsigned long long ns1 = processorNs(pid);
    const long wakes1 = statusField(pid, "voluntary_ctxt_switches");
    const long peakKb = statusField(pid, "VmHWM");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
    std::printf("fernwartung-log --follow, idle for %d s: processor %.3f ms (%.5f %% of one core), %ld wake-ups, "
                "peak resident memory %.1f MB\n",
                seconds, static_cast<double>(ns1 - ns0) / 1e6, static_cast<double>(ns1 - ns0) / 1e7 / seconds,
                wakes1 - wakes0, static_cast<double>(peakKb) / 1024);
    return 0;
}
