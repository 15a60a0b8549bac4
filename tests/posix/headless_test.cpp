// The real program unattended, as a service manager runs it: standard input
// at its end, standard output and standard error not terminals. It draws
// nothing, and standard error gets one timestamped line per message box and
// per call, so the journal says what happened and why it ended. The
// controller's side is fernwartung-sim on its pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Upper bounds only a broken program gets near; a call needs about 10 s
// (modem probe, settle and hang-up pauses).
constexpr int START_PATIENCE_MS = 5000;
constexpr int CALL_PATIENCE_MS = 60000;
// The stop may take 10 s; a little more for a loaded machine.
constexpr int STOP_PATIENCE_MS = 12000;

uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& dir, int in, int out, int err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

class Headless : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fw-headless-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(::pipe(stderr_), 0);
        ::fcntl(stderr_[0], F_SETFL, O_NONBLOCK);
        null_ = ::open("/dev/null", O_RDWR);
        stdout_ = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }

    void TearDown() override {
        for (pid_t* pid : {&program_, &sim_}) {
            if (*pid > 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, nullptr, 0);
            }
        }
        for (int fd : {stderr_[0], stderr_[1], null_, stdout_})
            if (fd >= 0) ::close(fd);
        fs::remove_all(dir_);
    }

    void startSimulator(const std::vector<std::string>& options) {
        std::vector<std::string> args{FERNWARTUNG_SIM_BIN, "--dir", dir_.string()};
        args.insert(args.end(), options.begin(), options.end());
        sim_ = spawn(args, dir_, null_, null_, null_);
        const uint64_t deadline = nowMs() + START_PATIENCE_MS;
        while (!fs::is_symlink(dir_ / "COM1") && nowMs() < deadline) ::usleep(20000);
        ASSERT_TRUE(fs::is_symlink(dir_ / "COM1")) << "no COM1 link from the simulator";
    }

    void startProgram(const std::vector<std::string>& options) {
        std::vector<std::string> args{FERNWARTUNG_BIN};
        args.insert(args.end(), options.begin(), options.end());
        program_ = spawn(args, dir_, null_, stdout_, stderr_[1]);
        ::close(stderr_[1]);
        stderr_[1] = -1;
    }

    void readErrors(int timeoutMs) {
        pollfd pfd{stderr_[0], POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(stderr_[0], buffer, sizeof buffer)) > 0) errors_.append(buffer, static_cast<size_t>(n));
    }

    bool awaitErrors(const std::string& text, int patienceMs) {
        const uint64_t deadline = nowMs() + static_cast<uint64_t>(patienceMs);
        while (errors_.find(text) == std::string::npos) {
            if (nowMs() >= deadline) return false;
            readErrors(100);
        }
        return true;
    }

    // The program's exit code, -1 when it did not end in time.
    int awaitExit(int patienceMs) {
        const uint64_t deadline = nowMs() + static_cast<uint64_t>(patienceMs);
        while (nowMs() < deadline) {
            int status = 0;
            if (::waitpid(program_, &status, WNOHANG) == program_) {
                program_ = -1;
                readErrors(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            readErrors(20);
        }
        return -1;
    }

    // Every line of standard error: a date and time, then the text.
    void expectTimestampedLines() {
        static const std::regex LINE(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S.*)");
        size_t from = 0;
        for (size_t end; (end = errors_.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = errors_.substr(from, end - from);
            EXPECT_TRUE(std::regex_match(line, LINE)) << "line without its time: " << line;
        }
        EXPECT_EQ(from, errors_.size()) << "unfinished last line";
    }

    std::string stdoutText() {
        std::ifstream in(dir_ / "stdout", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    pid_t sim_ = -1, program_ = -1;
    int stderr_[2] = {-1, -1};
    int null_ = -1, stdout_ = -1;
    std::string errors_;
};

// No port configured and nobody to type one: it ends at once, and says why.
TEST_F(Headless, EndingAtStartUpSaysWhy) {
    for (int n = 1; n <= 8; ++n) fs::create_symlink(dir_ / "absent", dir_ / ("COM" + std::to_string(n)));
    startProgram({"/s"});
    EXPECT_EQ(awaitExit(START_PATIENCE_MS), 1);
    EXPECT_NE(errors_.find(" FEHLER: Beim eingeben der Portnummer abgebrochen zum beenden eine Taste drücken\n"),
              std::string::npos)
        << errors_;
    expectTimestampedLines();
    EXPECT_EQ(stdoutText(), "") << "drew on a standard output that is no terminal";
}

// Server mode under a service manager: each call answered and ended is a
// line; SIGTERM stops it at the next point between exchanges (at most 10 s
// later) with exit status 128 + 15, and one line says so.
TEST_F(Headless, ServerModeReportsEveryCall) {
    { std::ofstream(dir_ / "fernwartung.ini") << "1\n\n\n\n"; }
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--mode", "modem", "--call-interval", "3", "--answer-delay", "300"}));
    startProgram({"/s"});
    ASSERT_TRUE(awaitErrors("Anruf 1 angenommen", CALL_PATIENCE_MS)) << errors_;
    ASSERT_TRUE(awaitErrors("Anruf beendet", CALL_PATIENCE_MS)) << errors_;
    ::kill(program_, SIGTERM);
    EXPECT_EQ(awaitExit(STOP_PATIENCE_MS), 128 + SIGTERM);
    expectTimestampedLines();
    const size_t stopLine = errors_.find(" beendet durch SIGTERM\n");
    EXPECT_NE(stopLine, std::string::npos) << errors_;
    EXPECT_EQ(errors_.find(" beendet durch", stopLine + 1), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("suche Gerät oder Modem bitte warten ..."), std::string::npos) << errors_;
    EXPECT_EQ(stdoutText(), "");
}

}  // namespace
