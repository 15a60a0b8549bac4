// The state file is a few lines of text; it is written to a fresh file
// beside it (mkstemp: never through a planted link) and renamed over the
// old one, so a crash leaves either the old state or the new.
#include "follow_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace logbook {
namespace {

// readState rejects any file whose first line is not exactly this text.
constexpr const char* MAGIC = "fernwartung-log alarm state 1";
constexpr int64_t FINGERPRINT_SPAN = 256;

// Partial writes are continued and EINTR is retried. A write returning 0 or another error gives
// false.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string statePath(const std::string& logPath) { return logPath + ".alarm-state"; }

// The hash covers the bytes [from, offset): offset 100 hashes bytes 0..99, and offset 1000 hashes
// bytes 744..999. Offset 0 reads nothing and returns the FNV-1a basis unchanged.
uint64_t fingerprintAt(int fd, int64_t offset) {
    const int64_t from = offset > FINGERPRINT_SPAN ? offset - FINGERPRINT_SPAN : 0;
    char bytes[FINGERPRINT_SPAN];
    const ssize_t n = pread(fd, bytes, static_cast<size_t>(offset - from), from);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // A failed or short read, such as a file shorter than offset, yields 0.
    if (n != offset - from) return 0;
    for (ssize_t i = 0; i < n; ++i) {
        hash ^= static_cast<uint8_t>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool markFits(int fd, const FollowMark& mark) {
    struct stat st {};
    // A file now shorter than the mark cannot fit. Otherwise the mark fits only if the bytes
    // before offset hash the same, which catches a replaced or rewritten file.
    if (fstat(fd, &st) != 0 || st.st_size < mark.offset) return false;
    return fingerprintAt(fd, mark.offset) == mark.fingerprint;
}

bool readState(const std::string& logPath, FollowMark& mark, std::string& problem) {
    problem.clear();
    const std::string path = statePath(logPath);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) problem = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Zero filling and reading at most 511 bytes leave a terminating NUL for sscanf.
    char text[512] = {};
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, text, sizeof text - 1);
    close(fd);
    FollowMark read{};
    char magic[64] = {};
    // All four fields must parse, the magic must match, offset must be at least 0 and line at
    // least 1. Text after the fingerprint line is ignored.
    if (n <= 0 ||
        std::sscanf(text, "%63[^\n]\noffset %" SCNd64 "\nline %" SCNd64 "\nfingerprint %" SCNx64 "\n", magic,
                    &read.offset, &read.line, &read.fingerprint) != 4 ||
        std::strcmp(magic, MAGIC) != 0 || read.offset < 0 || read.line < 1) {
        problem = path + ": not a state this program wrote";
        return false;
    }
    mark = read;
    return true;
}

bool writeState(const std::string& logPath, const FollowMark& mark, std::string& problem) {
    const std::string path = statePath(logPath);
    std::string temp = path + ".XXXXXX";
    // The temporary file sits in the state file's folder, so the rename stays on one filesystem.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    char text[200];
    std::snprintf(text, sizeof text, "%s\noffset %" PRId64 "\nline %" PRId64 "\nfingerprint %016" PRIx64 "\n", MAGIC,
                  mark.offset, mark.line, mark.fingerprint);
    // mkostemp creates the file with mode 0600, so it is widened here. fsync makes the content
    // durable before the rename makes it visible.
    const bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    // errno is saved because close may overwrite it.
    const int writeError = errno;
    if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
        // A write failure is reported with its own error; otherwise errno from close or rename is
        // used.
        problem = path + ": " + std::strerror(ok ? errno : writeError);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

int lockState(const std::string& logPath, std::string& problem) {
    const std::string path = statePath(logPath) + ".lock";
    // The lock lives in its own file because the state file is replaced by rename, and an flock on
    // it would stay on the old inode. O_NONBLOCK affects only open; flock below still waits.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return -1;
    }
    int r;
    // A signal interrupting the wait only restarts it.
    do r = flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        problem = path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

void unlockState(int fd) {
    if (fd >= 0) close(fd);  // closing lets the lock go
}

}  // namespace logbook
