// Files on POSIX. Replacing one: the new content goes to a new file of a
// name of its own beside the old one and is renamed over it only when it is
// complete. A symbolic link is
// rewritten at its target, so the link stays a link, and the new file gets
// the old one's permissions (a pin in a 0600 file must not become
// world-readable).
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Chains of links are followed to the file they name; a link whose target
// does not exist yet still names where the file belongs.
std::string linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(target, ec)) break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

// A new file beside the target, of a name nobody else has: created only
// if nothing is there, never through a link, so a link planted in a folder
// others can write cannot make us overwrite its target. Its name is in
// temporary; -1 when none could be created.
int createUnique(const std::string& target, mode_t mode, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        temporary = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter) + "." +
                    std::to_string(now.tv_nsec);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The temporary file, with the old file's permissions and owner when there
// is an old file; nullptr when it cannot be created.
std::FILE* createTemporary(std::string& temporary, const std::string& target) {
    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Created closed to others first, so the pin is never readable by them
    // while the mode is being copied.
    const int fd = createUnique(target, hadFile ? 0600 : 0666, temporary);
    if (fd < 0) return nullptr;
    struct stat made {};
    if (hadFile && ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode)) {
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            int ignored = ::fchown(fd, old.st_uid, old.st_gid);  // allowed to root only; the mode matters more
            (void)ignored;
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
    }
    return file;
}

}  // namespace

FileReplace replaceFile(const std::string& path, const std::string& content) {
    const std::string target = linkTarget(path);
    std::string temporary;
    std::FILE* file = createTemporary(temporary, target);
    if (!file) return FileReplace::NotCreated;
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    written = written && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return FileReplace::Failed;
    }
    return FileReplace::Replaced;
}

std::FILE* openFileForReading(const std::string& path) {
    // Non-blocking for the open only: a FIFO without a writer would
    // otherwise hold the open itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}
