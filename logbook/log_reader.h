// Reading fernwartung.txt back: the sessions the terminal logged (a header
// with device name, time and date; per refresh pass the seven Info panes,
// two display lines each, side by side) and what in a file is not a record.
//
// The reader works line by line: a LogParser is fed bytes in pieces of any
// size and hands over each session as soon as it has ended, so memory stays
// bounded by one session and one line, whatever the file's size.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace logbook {

constexpr int PANES = 7;
constexpr int PANE_WIDTH = 16;
constexpr int PANE_STRIDE = 20;

// Diagnostics a file shows one by one; past these they are counted.
constexpr int SHOWN_DIAGNOSTICS = 10;

using LineNumber = std::int64_t;  // 1-based; 0: the whole file

// One refresh pass: pane k's two display lines, Latin-1 as logged.
struct LogPass {
    std::array<std::array<std::string, 2>, PANES> panes;
    LineNumber line = 0;  // where the pass starts in its file
};

// What a session's header says; the part every report keeps.
struct SessionHead {
    std::string file;
    LineNumber line = 0;  // of the header
    std::string device;   // as logged, trailing blanks removed (Latin-1)
    int year = 0, month = 0, day = 0;  // four-digit year
    int hour = 0, minute = 0, second = 0;
    // Ended with its two empty lines; a session that was not (the program
    // stopped during a call, the file was cut) is still handed over, as
    // cut off.
    bool closed = false;
};

struct LogSession : SessionHead {
    std::vector<LogPass> passes;
};

// Something that was not read as part of a session, or a note on how a
// file was read.
struct Diagnostic {
    std::string file;
    LineNumber line = 0;  // 0: the whole file
    std::string text;
    bool skipped = true;  // something was left out (the exit code tells)
};

// "file:line: text, skipped" as the programs print a diagnostic; control
// bytes of the file's name escaped.
std::string diagnosticLine(const Diagnostic& d);

struct LogHandlers {
    std::function<void(LogSession&&)> session;        // each session once it has ended
    std::function<void(const Diagnostic&)> diagnostic;  // at most SHOWN_DIAGNOSTICS + 1 per file
};

// The reading state of one file. Line ends may be CR LF, LF or CR, also
// split across pieces; each line is UTF-8 when it is valid UTF-8 with
// characters beyond ASCII (an editor converted it) and the Latin-1 the
// terminal writes otherwise. A header found inside a line (the line before
// it was cut by a power loss or a full disk) starts its session there.
class LogParser {
public:
    LogParser(std::string fileName, LogHandlers handlers);
    ~LogParser();
    LogParser(LogParser&&) noexcept;
    LogParser& operator=(LogParser&&) noexcept;
    void feed(std::string_view bytes);
    // End of input: a line without its end is read, an open session is
    // handed over as cut off, and diagnostics past the shown ones counted.
    void finish();

    struct State;  // in log_reader.cpp

private:
    std::unique_ptr<State> state;
};

// Feeds a whole open file to the parser in pieces and finishes it. False,
// with the system's reason in error, when reading failed (what was read up
// to there has been handed over; the parser is finished all the same).
bool readLogStream(std::FILE* in, LogParser& parser, std::string& error);

// All of one file's bytes at once: its sessions (in file order) and
// diagnostics appended to contents.
struct LogContents {
    std::vector<LogSession> sessions;
    std::vector<Diagnostic> diagnostics;
};
void readLog(const std::string& fileName, std::string_view bytes, LogContents& contents);

// Latin-1 to UTF-8.
std::string utf8(std::string_view latin1);

}  // namespace logbook
