// fernwartung-log: the call history in fernwartung.txt as a table, as CSV or
// as an HTML report.
#include "log_reader.h"
#include "reports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int OK = 0;
constexpr int SKIPPED = 1;  // something in the input was not read
constexpr int USAGE = 2;
constexpr int WRITE_FAILED = 3;  // the report could not be written

// One message on standard error, in one piece.
void say(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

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

    const logbook::Report report = csv ? logbook::Report::CSV
                                 : htmlFile.empty() ? logbook::Report::TABLE
                                                    : logbook::Report::HTML;
    // Only the chosen sessions' summaries are kept, never a file's bytes.
    std::vector<logbook::SessionSummary> sessions;
    int status = OK;
    for (const std::string& file : files) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) {
            say(file + ": cannot be read: " + std::strerror(errno));
            status = SKIPPED;
            continue;
        }
        logbook::LogParser parser(file, {[&](logbook::LogSession&& s) {
                                             if (logbook::chosen(s, selection))
                                                 sessions.push_back(logbook::summarize(s, report));
                                         },
                                         [&](const logbook::Diagnostic& d) {
                                             std::string text = d.file;
                                             if (d.line) {
                                                 text += ':';
                                                 text += std::to_string(d.line);
                                             }
                                             text += ": ";
                                             text += d.text;
                                             if (d.skipped && d.line) text += ", skipped";
                                             say(text);
                                             if (d.skipped) status = SKIPPED;
                                         }});
        std::string error;
        if (!logbook::readLogStream(in, parser, error)) {
            say(file + ": cannot be read: " + error);
            status = SKIPPED;
        }
        std::fclose(in);
    }
    std::stable_sort(sessions.begin(), sessions.end(), logbook::earlier);

    if (report == logbook::Report::HTML) {
        std::ofstream out(htmlFile, std::ios::binary);
        if (out) logbook::writeHtml(out, sessions);
        out.close();
        if (!out) {
            say(htmlFile + ": cannot be written: " + std::strerror(errno));
            return WRITE_FAILED;
        }
        return status;
    }
    if (report == logbook::Report::CSV) logbook::writeCsv(std::cout, sessions);
    else logbook::writeTable(std::cout, sessions);
    // A full disk or a closed standard output shows at the flush at the
    // latest.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        say(std::string("fernwartung-log: standard output: cannot be written: ") + std::strerror(errno));
        return WRITE_FAILED;
    }
    return status;
}
