// Fuzz target: any bytes as a log file are read without a crash, every pass
// holds seven panes of two 16-character lines, every reported line lies in
// the file, the same sessions come out however the bytes are split, and
// the three reports can be made from whatever was read with no control
// byte of the log in them.
#include "log_reader.h"
#include "pass_values.h"
#include "reports.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr logbook::Report KINDS[] = {logbook::Report::TABLE, logbook::Report::CSV, logbook::Report::HTML};
}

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
    // The three reports, from the same bytes fed in two pieces split where
    // the input says (a reader that depends on where pieces end is wrong).
    const size_t split = size ? data[0] % (size + 1) : 0;
    size_t sessions = 0;
    std::vector<logbook::SessionSummary> summaries[3];
    logbook::LogParser parser("fuzz.txt", {[&](logbook::LogSession&& s) {
                                                ++sessions;
                                                for (auto kind : KINDS)
                                                    summaries[static_cast<int>(kind)].push_back(logbook::summarize(s, kind));
                                            },
                                            {}});
    parser.feed(std::string_view(bytes).substr(0, split));
    parser.feed(std::string_view(bytes).substr(split));
    parser.finish();
    if (sessions != contents.sessions.size()) std::abort();
    for (auto kind : KINDS) {
        auto& chosen = summaries[static_cast<int>(kind)];
        std::stable_sort(chosen.begin(), chosen.end(), logbook::earlier);
        std::ostringstream out;
        if (kind == logbook::Report::TABLE) logbook::writeTable(out, chosen);
        if (kind == logbook::Report::CSV) logbook::writeCsv(out, chosen);
        if (kind == logbook::Report::HTML) logbook::writeHtml(out, chosen);
        // No control byte of the log reaches any report (the line ends and
        // the HTML's own are written by the reports themselves).
        for (unsigned char c : out.str())
            if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) std::abort();
    }
    return 0;
}
