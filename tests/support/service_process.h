// One of our programs (fernwartung-log following a log, the controller
// simulator) run as a process of its own in a folder as a service manager
// would run it: standard input from /dev/null, standard output and error
// going to files there (out, err); stopped with SIGTERM as a service
// manager stops it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

inline uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Looks every 20 ms until done() or patienceMs have passed; done()'s last word.
inline bool awaitTrue(const std::function<bool()>& done, int patienceMs) {
    const uint64_t deadline = monotonicMs() + static_cast<uint64_t>(patienceMs);
    while (!done()) {
        if (monotonicMs() >= deadline) return done();
        ::usleep(20000);
    }
    return true;
}

struct ServiceProcess {
    pid_t pid = -1;

    // Starts binary with args in folder; out and err appended to. With
    // journal, JOURNAL_STREAM names err as systemd names its stream.
    void start(const std::string& binary, const std::filesystem::path& folder, const std::vector<std::string>& args,
               bool journal = false) {
        const std::string out = (folder / "out").string(), err = (folder / "err").string();
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct stat st {};
        ::fstat(errFd, &st);
        const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            const int inFd = ::open("/dev/null", O_RDONLY);
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(inFd, 0);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            if (journal) ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
            else ::unsetenv("JOURNAL_STREAM");
            std::vector<std::string> all{binary};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(errFd);
    }

    // Its exit status (-1: not ended within patienceMs, then killed).
    int await(int patienceMs) {
        int status = 0;
        const bool ended = awaitTrue([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, patienceMs);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int stop(int patienceMs) {
        ::kill(pid, SIGTERM);
        return await(patienceMs);
    }

    ~ServiceProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace test
