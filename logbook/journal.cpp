// systemd sets JOURNAL_STREAM to the device and inode of the stream it
// connected; only when standard error is that very stream does a "<N>"
// prefix mean something (redirected elsewhere it would be noise).
#include "journal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace logbook {

bool stderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    char rest = 0;
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    struct stat st {};
    if (fstat(2, &st) != 0) return false;
    return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

void tell(Priority priority, const std::string& line) {
    static const bool journal = stderrIsJournal();
    std::string out;
    if (journal) {
        // Piece by piece: GCC 12 at -O2 warns wrongly (-Wrestrict) about
        // "<" + std::string.
        out += '<';
        out += std::to_string(static_cast<int>(priority));
        out += '>';
    }
    out += line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

}  // namespace logbook
