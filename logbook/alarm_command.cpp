// Fork, exec and a bounded wait. The wait sleeps in poll() on a process
// descriptor, so a long-running command costs us nothing.
#include "alarm_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace logbook {
namespace {

int64_t nowMs() {
    timespec ts{};
    // The monotonic clock keeps deadlines unaffected when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string statusText(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (then the wait falls back to short sleeps).
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // The syscall returns -1 on failure as well, so a kernel without it gives the same fallback as
    // a build without the constant.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Runs in the child after fork. Signal dispositions set to ignore and the blocked-signal mask
// survive exec, so both are reset for the command. Any failure writes errno to the error pipe,
// whose close-on-exec write end otherwise vanishes at a successful exec, which is how the parent
// tells the two apart.
[[noreturn]] void becomeCommand(const CommandRun& run, int inputFd, int errorFd) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
    // dup2 clears close-on-exec on the new descriptor, so fd 0 survives exec while the pipe's
    // original ends close.
    if (dup2(inputFd, 0) < 0 || dup2(2, 1) < 0) {
        const int e = errno;
        (void)!write(errorFd, &e, sizeof e);
        _exit(127);
    }
    // setenv with overwrite 1: a name that is already set takes the value given here.
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    const int e = errno;
    (void)!write(errorFd, &e, sizeof e);
    _exit(127);
}

// Waits up to untilMs for the process; true with its status when it ended.
bool awaitEnd(pid_t pid, int pidFd, int& inputFd, const std::string& input, size_t& written, int64_t untilMs,
              int& status) {
    // waitpid with WNOHANG comes first, so a process that has already ended is reaped without
    // sleeping. poll skips entries whose descriptor is negative, so with both descriptors gone it
    // only serves as the 20 ms sleep.
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        const int64_t left = untilMs - nowMs();
        if (left <= 0) return false;
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {inputFd, POLLOUT, 0}};
        // Without a process descriptor: look again every 20 ms.
        const int timeout = pidFd < 0 ? static_cast<int>(std::min<int64_t>(left, 20)) : static_cast<int>(left);
        const int n = poll(fds, 2, timeout);
        // On a poll error other than EINTR, this waits for the process with no limit at all.
        if (n < 0 && errno != EINTR) return waitpid(pid, &status, 0) == pid;
        if (inputFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(inputFd, input.data() + written, input.size() - written);
            // A command that does not read its input is not at fault.
            if (w > 0) written += static_cast<size_t>(w);
            // Any other write error, such as a closed pipe, counts the whole input as written, so
            // feeding stops and the pipe closes.
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
            // Closing the write end is what gives the command its end of file.
            if (written == input.size()) {
                close(inputFd);
                inputFd = -1;
            }
        }
    }
}

}  // namespace

CommandOutcome runCommand(const CommandRun& run) {
    CommandOutcome outcome;
    if (run.argv.empty() || run.argv[0].empty()) {
        outcome.text = "no command";
        return outcome;
    }
    int input[2], error[2];
    // Close-on-exec on both pipes keeps the command from inheriting any end except the stdin end
    // that dup2 copies.
    if (pipe2(input, O_CLOEXEC) != 0) {
        outcome.text = std::strerror(errno);
        return outcome;
    }
    if (pipe2(error, O_CLOEXEC) != 0) {
        outcome.text = std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return outcome;
    }
    const pid_t pid = fork();
    if (pid == 0) becomeCommand(run, input[0], error[1]);
    close(input[0]);
    // The parent must close its copy of the error write end, or the read below would never see end
    // of file after a successful exec.
    close(error[1]);
    if (pid < 0) {
        outcome.text = std::strerror(errno);
        close(input[1]);
        close(error[0]);
        return outcome;
    }
    setpgid(pid, pid);  // also here: whichever of the two runs first
    int startError = 0;
    ssize_t got;
    // Blocks until the child either execs (got 0, end of file) or reports its errno (got equals
    // sizeof startError).
    do got = read(error[0], &startError, sizeof startError);
    while (got < 0 && errno == EINTR);
    close(error[0]);

    int inputFd = input[1];
    // Non-blocking, so a command that leaves a full pipe unread cannot stall the wait.
    fcntl(inputFd, F_SETFL, O_NONBLOCK);
    size_t written = 0;
    // With nothing to feed, or no command running, the input closes at once and the command sees
    // end of file immediately.
    if (got == static_cast<ssize_t>(sizeof startError) || run.input.empty()) {
        close(inputFd);
        inputFd = -1;
    }
    const int pidFd = processDescriptor(pid);
    int status = 0;
    if (awaitEnd(pid, pidFd, inputFd, run.input, written, nowMs() + run.timeLimitMs, status)) {
        // Even when the command never started, the child's _exit(127) is reaped here before the
        // outcome is reported.
        if (got == static_cast<ssize_t>(sizeof startError)) {
            outcome.kind = CommandOutcome::Kind::NotStarted;
            outcome.text = std::strerror(startError);
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            outcome.kind = CommandOutcome::Kind::Succeeded;
            outcome.text = statusText(status);
        } else {
            outcome.kind = CommandOutcome::Kind::Failed;
            outcome.text = statusText(status);
        }
    } else {
        // A negative pid signals the whole group, which exists because both sides call setpgid.
        kill(-pid, SIGTERM);
        if (!awaitEnd(pid, pidFd, inputFd, run.input, written, nowMs() + run.graceMs, status)) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        outcome.kind = CommandOutcome::Kind::Stopped;
        // Integer division: a limit of 1500 ms is reported as "1 s".
        outcome.text = "stopped after its time limit of " + std::to_string(run.timeLimitMs / 1000) + " s";
    }
    if (inputFd >= 0) close(inputFd);
    if (pidFd >= 0) close(pidFd);
    return outcome;
}

}  // namespace logbook
