// fernwartung-log: the call history in fernwartung.txt as a table, as CSV or
// as an HTML report.
#include "log_reader.h"
#include "reports.h"
#ifndef _WIN32
#include "follow.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Exit codes; a report can be written and still end with SKIPPED.
constexpr int OK = 0;
constexpr int SKIPPED = 1;  // something in the input was not read
constexpr int USAGE = 2;
constexpr int WRITE_FAILED = 3;  // the report could not be written

// One message on standard error, in one piece.
void say(const std::string& text) {
    // The line end is appended first so each message goes out in a single fwrite.
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

const char* const USAGE_TEXT =
    "usage: fernwartung-log [--csv | --html FILE] [--device NAME] [--since DATE] FILE...\n"
    "       fernwartung-log [--device NAME] [--since DATE] [--time-limit S] [--cut-after S]\n"
    "                       {--follow FILE | FILE...} [--on-alarm COMMAND [ARGUMENT...]]\n"
    "  (no option)    a table of sessions, oldest first: one row per Info screen\n"
    "                 in the log (a header line and its passes)\n"
    "  --csv          one CSV row per pass (UTF-8) on standard output\n"
    "  --html FILE    a report with a temperature chart per device, written to FILE\n"
    "  --device NAME  only this device\n"
    "  --since DATE   only sessions on or after DATE (2026-12-13, 13.12.2026 or 13.12.26)\n"
    "  --follow FILE  read FILE as it grows (also when rotated, truncated or not there yet):\n"
    "                 a line per session once it has ended, alarms on standard error\n"
    "  --on-alarm COMMAND [ARGUMENT...]\n"
    "                 the rest of the line: run it for each alarm session not run for\n"
    "                 before (FILE.alarm-state), the session in FERNWARTUNG_* variables\n"
    "                 and on standard input\n"
    "  --time-limit S the command is stopped after S seconds (default 60)\n"
    "  --cut-after S  a session without a new line for S seconds is cut off (default 300)\n"
    "  -h, --help     print this text\n";

// A wrong command line: what is wrong and the usage, on standard error.
int usage(const std::string& problem) {
    // An empty problem prints the usage alone.
    if (!problem.empty()) std::cerr << "fernwartung-log: " << problem << "\n";
    std::cerr << USAGE_TEXT;
    return USAGE;
}

}  // namespace

// Parses the options, then either hands over to the follow or alarm mode or reads every file into
// summaries, sorts them and writes one report.
int main(int argc, char** argv) {
    bool csv = false;
    std::string htmlFile;
    logbook::Selection selection;
    std::vector<std::string> files;
    std::string followed;
    std::vector<std::string> command;
    bool alarms = false;
    int timeLimit = 60, cutAfter = 300;
    // Accepts only a whole decimal number from 1 to 86400: strtol must consume the entire text, so
    // "30s", "" and "0" are all refused.
    auto seconds = [](const std::string& text, int& value) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < 1 || v > 86400) return false;
        value = static_cast<int>(v);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument, or an empty string when none is left; callers treat empty as
        // missing, so an argument given as an empty string is refused as well.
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
        } else if (arg == "--follow") {
            followed = value("--follow");
            if (followed.empty()) return usage("--follow needs a file name");
        } else if (arg == "--on-alarm") {
            alarms = true;
            // Everything after --on-alarm is the command and its arguments, so no option after it
            // is parsed; the loop stops here.
            command.assign(argv + i + 1, argv + argc);
            if (command.empty() || command[0].empty()) return usage("--on-alarm needs a command");
            break;
        } else if (arg == "--time-limit") {
            if (!seconds(value("--time-limit"), timeLimit)) return usage("--time-limit needs seconds from 1 to 86400");
        } else if (arg == "--cut-after") {
            if (!seconds(value("--cut-after"), cutAfter)) return usage("--cut-after needs seconds from 1 to 86400");
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE_TEXT;
            // Help goes to standard output; if that cannot be written the exit code is USAGE.
            return std::cout.flush() ? OK : USAGE;
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (!followed.empty() || alarms) {
        // These modes print their own line per session, so the report formats are refused with
        // them.
        if (csv || !htmlFile.empty()) return usage("--follow and --on-alarm report a line per session, not --csv or --html");
        if (!followed.empty() && !files.empty()) return usage("--follow takes one file");
        if (followed.empty() && files.empty()) return usage("no log file given");
#ifdef _WIN32
        return usage("--follow and --on-alarm are not available on Windows");
#else
        logbook::AlarmOptions options;
        options.command = command;
        options.selection = selection;
        // Seconds become milliseconds; at most 86400 * 1000, which fits an int.
        options.timeLimitMs = timeLimit * 1000;
        options.quietMs = cutAfter * 1000;
        // Without --follow the alarm mode works through the named files once.
        return followed.empty() ? logbook::alarmPass(files, options) : logbook::followLog(followed, options);
#endif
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
        // Opened in binary so the parser sees the bytes as written and handles CR LF itself.
        std::FILE* in = std::fopen(file.c_str(), "rb");
        // An unreadable file is reported and marks the run SKIPPED, but the remaining files are
        // still read.
        if (!in) {
            say(file + ": cannot be read: " + std::strerror(errno));
            status = SKIPPED;
            continue;
        }
        // Sessions are filtered as the parser hands them over, so only the chosen ones are
        // summarized and kept.
        logbook::LogParser parser(file, {[&](logbook::LogSession&& s) {
                                             if (logbook::chosen(s, selection))
                                                 sessions.push_back(logbook::summarize(s, report));
                                         },
                                         [&](const logbook::Diagnostic& d) {
                                             say(logbook::diagnosticLine(d));
                                             // Only diagnostics that left something out change the
                                             // exit code; notes such as the UTF-8 one do not.
                                             if (d.skipped) status = SKIPPED;
                                         }});
        std::string error;
        // On a read error the sessions handed over up to that point stay in the report.
        if (!logbook::readLogStream(in, parser, error)) {
            say(file + ": cannot be read: " + error);
            status = SKIPPED;
        }
        std::fclose(in);
    }
    // A stable sort keeps sessions that compare equal in the order they were read, file by file as
    // given.
    std::stable_sort(sessions.begin(), sessions.end(), logbook::earlier);

    if (report == logbook::Report::HTML) {
        std::ofstream out(htmlFile, std::ios::binary);
        // When the file cannot be opened nothing is written and the stream's failed state leads to
        // the error below.
        if (out) logbook::writeHtml(out, sessions);
        out.close();
        // Closing flushes the stream, so checking afterwards also catches a write that failed at
        // the end.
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
    // Both the C++ stream and the underlying C stdio buffer are checked, since either can hold the
    // failure.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        say(std::string("fernwartung-log: standard output: cannot be written: ") + std::strerror(errno));
        return WRITE_FAILED;
    }
    return status;
}
