// fernwartung-log: the call history in fernwartung.txt as a table, as CSV or
// as an HTML report.
#include "log_reader.h"
#include "reports.h"
#ifndef _WIN32
#include "follow.h"
#endif

#include <cstdio>
#include <cstdlib>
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

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "fernwartung-log: " << problem << "\n";
    std::cerr << "usage: fernwartung-log [--csv | --html FILE] [--device NAME] [--since DATE] FILE...\n"
                 "       fernwartung-log [--device NAME] [--since DATE] [--time-limit S] [--cut-after S]\n"
                 "                       {--follow FILE | FILE...} [--on-alarm COMMAND [ARGUMENT...]]\n"
                 "  (no option)    a table of sessions, oldest first\n"
                 "  --csv          one CSV row per pass (UTF-8) on standard output\n"
                 "  --html FILE    a report with a temperature chart per device, written to FILE\n"
                 "  --device NAME  only this device\n"
                 "  --since DATE   only sessions on or after DATE (2026-12-13 or 13.12.2026)\n"
                 "  --follow FILE  read FILE as it grows (also when rotated, truncated or not there yet):\n"
                 "                 a line per session once it has ended, alarms on standard error\n"
                 "  --on-alarm COMMAND [ARGUMENT...]\n"
                 "                 the rest of the line: run it for each alarm session not run for\n"
                 "                 before (FILE.alarm-state), the session in FERNWARTUNG_* variables\n"
                 "                 and on standard input\n"
                 "  --time-limit S the command is stopped after S seconds (default 60)\n"
                 "  --cut-after S  a session without a new line for S seconds is cut off (default 300)\n";
    return USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    bool csv = false;
    std::string htmlFile;
    logbook::Selection selection;
    std::vector<std::string> files;
    std::string followed;
    std::vector<std::string> command;
    bool alarms = false;
    int timeLimit = 60, cutAfter = 300;
    auto seconds = [](const std::string& text, int& value) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < 1 || v > 86400) return false;
        value = static_cast<int>(v);
        return true;
    };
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
        } else if (arg == "--follow") {
            followed = value("--follow");
            if (followed.empty()) return usage("--follow needs a file name");
        } else if (arg == "--on-alarm") {
            alarms = true;
            command.assign(argv + i + 1, argv + argc);
            if (command.empty() || command[0].empty()) return usage("--on-alarm needs a command");
            break;
        } else if (arg == "--time-limit") {
            if (!seconds(value("--time-limit"), timeLimit)) return usage("--time-limit needs seconds from 1 to 86400");
        } else if (arg == "--cut-after") {
            if (!seconds(value("--cut-after"), cutAfter)) return usage("--cut-after needs seconds from 1 to 86400");
        } else if (arg == "--help" || arg == "-h") {
            usage("");
            return OK;
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (!followed.empty() || alarms) {
        if (csv || !htmlFile.empty()) return usage("--follow and --on-alarm report a line per session, not --csv or --html");
        if (!followed.empty() && !files.empty()) return usage("--follow takes one file");
        if (followed.empty() && files.empty()) return usage("no log file given");
#ifdef _WIN32
        return usage("--follow and --on-alarm are not available on Windows");
#else
        logbook::AlarmOptions options;
        options.command = command;
        options.selection = selection;
        options.timeLimitMs = timeLimit * 1000;
        options.quietMs = cutAfter * 1000;
        return followed.empty() ? logbook::alarmPass(files, options) : logbook::followLog(followed, options);
#endif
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
