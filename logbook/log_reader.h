// Reading fernwartung.txt back: the sessions the terminal logged (a header
// with device name, time and date; per refresh pass the seven Info panes,
// two display lines each, side by side) and what in a file is not a record.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace logbook {

constexpr int PANES = 7;
constexpr int PANE_WIDTH = 16;
constexpr int PANE_STRIDE = 20;

// One refresh pass: pane k's two display lines, Latin-1 as logged.
struct LogPass {
    std::array<std::array<std::string, 2>, PANES> panes;
    int line = 0;  // where the pass starts in its file (1-based)
};

struct LogSession {
    std::string file;
    int line = 0;        // of the header
    std::string device;  // as logged, trailing blanks removed (Latin-1)
    int year = 0, month = 0, day = 0;  // four-digit year
    int hour = 0, minute = 0, second = 0;
    std::vector<LogPass> passes;
    bool closed = false;  // ended with the two empty lines
};

// Something that was not read as part of a session, or a note on how a
// file was read.
struct Diagnostic {
    std::string file;
    int line = 0;  // 0: the whole file
    std::string text;
    bool skipped = true;  // something was left out (the exit code tells)
};

struct LogContents {
    std::vector<LogSession> sessions;
    std::vector<Diagnostic> diagnostics;
};

// Reads one file's bytes into contents (sessions in file order). Line ends
// may be CR LF, LF or CR; a file an editor turned into UTF-8 is read back
// as the Latin-1 the terminal wrote.
void readLog(const std::string& fileName, const std::string& bytes, LogContents& contents);

// Latin-1 to UTF-8.
std::string utf8(const std::string& latin1);

}  // namespace logbook
