// The process around the program: its working directory, plain output
// before the console is set up, and its end.
#include "platform/platform.h"
#include "platform/posix/fd_io.h"
#include "platform/posix/terminal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

std::string currentDirectory() {
    // Paths can be longer than PATH_MAX; grow until it fits, within reason.
    for (size_t size = PATH_MAX + 1; size <= 1u << 20; size *= 2) {
        std::vector<char> buffer(size);
        if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
        if (errno != ERANGE) break;
    }
    return "";
}

void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number: this one.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void printPlain(const std::string& text) { posix::writeAll(posix::OUTPUT_FD, text.data(), text.size()); }

void endProgram(int exitCode) {
    flushScreen();
    posix::restoreTerminal();
    std::exit(exitCode);
}
