// Complete writes to terminals and serial lines.
#include "platform/posix/fd_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace posix {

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

}  // namespace posix
