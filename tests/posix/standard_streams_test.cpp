// Standard streams closed by whoever started the program: they are opened
// on /dev/null at once, so the descriptors the program opens later (the
// wake pipe, the port, the log) never take their numbers.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string target(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char link[256];
    const ssize_t n = ::readlink(path, link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDevice) {
    struct Case {
        const char* name;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"none closed", {}},
        {"standard input", {0}},
        {"standard output", {1}},
        {"input and output", {0, 1}},
        {"all three", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::string> before;
            for (int fd = 0; fd <= 2; ++fd) before.push_back(target(fd));
            for (int fd : c.closed) ::close(fd);
            guardStandardStreams();
            int code = 0;
            for (int fd = 0; fd <= 2; ++fd) {
                bool wasClosed = false;
                for (int closed : c.closed) wasClosed = wasClosed || closed == fd;
                if (target(fd) != (wasClosed ? "/dev/null" : before[static_cast<size_t>(fd)])) code |= 1 << fd;
            }
            // The next descriptors opened are above the three.
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0 || pipeEnds[0] <= 2 || pipeEnds[1] <= 2) code |= 8;
            // Output goes somewhere writable.
            if ((::fcntl(1, F_GETFL) & O_ACCMODE) == O_RDONLY) code |= 16;
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 0..2: a stream not as expected, bit 3: a pipe on a stream, bit 4: output not writable";
    }
}

}  // namespace
