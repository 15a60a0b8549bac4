// fernwartung-log: the call history in fernwartung.txt as a table, as CSV or
// as an HTML report.
#include "log_reader.h"
#include "reports.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int OK = 0;
constexpr int SKIPPED = 1;  // something in the input was not read
constexpr int USAGE = 2;

const char* const USAGE_TEXT =
    "usage: fernwartung-log [--csv | --html FILE] [--device NAME] [--since DATE] FILE...\n"
    "  (no option)    a table of sessions, oldest first: one row per Info screen\n"
    "                 in the log (a header line and its passes)\n"
    "  --csv          one CSV row per pass (UTF-8) on standard output\n"
    "  --html FILE    a report with a temperature chart per device, written to FILE\n"
    "  --device NAME  only this device\n"
    "  --since DATE   only sessions on or after DATE (2026-12-13, 13.12.2026 or 13.12.26)\n"
    "  -h, --help     print this text\n";

// A wrong command line: what is wrong and the usage, on standard error.
int usage(const std::string& problem) {
    std::cerr << "fernwartung-log: " << problem << "\n" << USAGE_TEXT;
    return USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    bool csv = false;
    std::string htmlFile;
    logbook::Selection selection;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) return {};
            (void)what;
            return argv[++i];
        };
        if (arg == "--csv") {
            csv = true;
        } else if (arg == "--html") {
            htmlFile = value("--html");
            if (htmlFile.empty()) return usage("--html needs a file name");
        } else if (arg == "--device") {
            selection.device = value("--device");
            if (selection.device.empty()) return usage("--device needs a name");
        } else if (arg == "--since") {
            const std::string date = value("--since");
            selection.since = logbook::parseDate(date);
            if (!selection.since) return usage("--since needs a date such as 2026-12-13, not \"" + date + "\"");
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE_TEXT;
            return std::cout.flush() ? OK : USAGE;
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return usage("no log file given");
    if (csv && !htmlFile.empty()) return usage("--csv and --html cannot be combined");

    logbook::LogContents contents;
    int status = OK;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << file << ": cannot be read\n";
            status = SKIPPED;
            continue;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        logbook::readLog(file, bytes, contents);
    }
    for (const logbook::Diagnostic& d : contents.diagnostics) {
        std::cerr << d.file;
        if (d.line) std::cerr << ":" << d.line;
        std::cerr << ": " << d.text << (d.skipped ? ", skipped" : "") << "\n";
        if (d.skipped) status = SKIPPED;
    }

    const std::vector<logbook::LogSession> sessions = logbook::selectSessions(contents.sessions, selection);
    if (!htmlFile.empty()) {
        std::ofstream out(htmlFile, std::ios::binary);
        out << logbook::htmlReport(sessions);
        if (!out.flush()) {
            std::cerr << htmlFile << ": cannot be written\n";
            return SKIPPED;
        }
    } else {
        std::cout << (csv ? logbook::csvReport(sessions) : logbook::sessionTable(sessions));
    }
    return status;
}
