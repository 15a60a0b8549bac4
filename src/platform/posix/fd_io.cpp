// Complete writes to terminals and serial lines.
#include "platform/posix/fd_io.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace posix {

namespace {
// Only there to interrupt the blocked call.
void onTick(int) {}
}  // namespace

bool writeAll(int fd, const void* data, size_t count, int stallMs) {
    auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        ssize_t n = ::write(fd, p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // Full (or a zero-length write): wait until it takes bytes again.
        pollfd pfd{fd, POLLOUT, 0};
        int r = ::poll(&pfd, 1, stallMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
}

int callWithin(int (*call)(int), int fd, int limitMs) {
    struct sigaction tick {};
    struct sigaction oldAction {};
    tick.sa_handler = onTick;
    sigemptyset(&tick.sa_mask);
    tick.sa_flags = 0;  // no SA_RESTART: the call must come back with EINTR
    if (::sigaction(SIGALRM, &tick, &oldAction) != 0) return -1;
    // Ticking, not one shot: a tick that comes just before the call blocks
    // would otherwise be lost, and the call with it.
    itimerval ticking{};
    ticking.it_interval.tv_usec = 50000;
    ticking.it_value.tv_usec = 50000;
    itimerval oldTimer{};
    ::setitimer(ITIMER_REAL, &ticking, &oldTimer);

    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    for (;;) {
        if (call(fd) == 0) {
            result = 1;
            break;
        }
        if (errno != EINTR) {
            result = -1;
            break;
        }
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMs)) break;
    }
    const int error = errno;
    ::setitimer(ITIMER_REAL, &oldTimer, nullptr);
    ::sigaction(SIGALRM, &oldAction, nullptr);
    errno = error;
    return result;
}

}  // namespace posix
