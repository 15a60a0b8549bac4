// Fuzz target: any bytes as a log file are read without a crash, every pass
// holds seven panes of two 16-character lines, every reported line lies in
// the file, and the reports can be made from whatever was read.
#include "log_reader.h"
#include "pass_values.h"
#include "reports.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    logbook::LogContents contents;
    logbook::readLog("fuzz.txt", bytes, contents);
    size_t lineEnds = 1;
    for (char c : bytes) lineEnds += c == '\n' || c == '\r';
    for (const logbook::Diagnostic& d : contents.diagnostics)
        if (d.line < 0 || static_cast<size_t>(d.line) > lineEnds) std::abort();
    for (const logbook::LogSession& s : contents.sessions) {
        if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23) std::abort();
        for (const logbook::LogPass& p : s.passes)
            for (const auto& pane : p.panes)
                for (const std::string& line : pane)
                    if (line.size() != logbook::PANE_WIDTH) std::abort();
        logbook::valuesOf(s);
    }
    const auto sessions = logbook::selectSessions(contents.sessions, {});
    logbook::sessionTable(sessions);
    logbook::csvReport(sessions);
    logbook::htmlReport(sessions);
    return 0;
}
