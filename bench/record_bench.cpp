// Settings record benchmark: fernwartung-record takes a record of
// fernwartung-sim through a pseudo-terminal, with the reply delay of a real
// line, for each model and for old and new firmware. Prints the program's
// own summary (settings, exchanges, the time of the reading and of the
// whole run with the connection) and the wall time of the run.
//
//   record_bench <fernwartung-sim> <fernwartung-record> [reply delay ms, default 15]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

pid_t startSimulator(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_bench <fernwartung-sim> <fernwartung-record> [reply delay ms]\n");
        return 2;
    }
    const std::string simulator = fs::absolute(argv[1]).string();
    const std::string recorder = fs::absolute(argv[2]).string();
    const std::string delay = argc > 3 ? argv[3] : "15";
    std::string pattern = (fs::temp_directory_path() / "fw-record-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    std::ofstream(dir / "fernwartung.ini") << "1\n\n\n\n";

    std::printf("reply delay %s ms\n", delay.c_str());
    const std::pair<int, int> controllers[] = {{4, 20}, {4, 14}, {5, 20}, {5, 14}, {6, 20}, {6, 14}};
    for (const auto& [model, firmware] : controllers) {
        fs::remove(dir / "COM1");
        const pid_t sim = startSimulator({simulator, "--dir", dir.string(), "--model", std::to_string(model),
                                          "--firmware", std::to_string(firmware), "--reply-delay", delay});
        for (int i = 0; i < 250 && !fs::is_symlink(dir / "COM1"); ++i) ::usleep(20000);
        const double start = wallSeconds();
        const std::string command =
            "cd '" + dir.string() + "' && '" + recorder + "' take record.txt </dev/null 2>/dev/null | tail -n 1 >summary";
        const int status = std::system(command.c_str());
        const double wall = wallSeconds() - start;
        ::kill(sim, SIGTERM);
        ::waitpid(sim, nullptr, 0);
        std::ifstream in(dir / "summary");
        std::stringstream summary;
        summary << in.rdbuf();
        std::string line = summary.str();
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::printf("model %d firmware %2d: %s [exit %d, wall %.1f s]\n", model, firmware, line.c_str(),
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall);
    }
    fs::remove_all(dir);
    return 0;
}
