// Log reading benchmark: a year of server-mode calls (30,000 sessions of two
// passes, as the terminal logs them) read, ordered and tabled in-process;
// then the real fernwartung-log, table and CSV, on a 100 MB log and on
// 20 MB of short garbage lines, with its time and peak memory.
//
//   logbook_bench [sessions] [fernwartung-log]
#include "log_reader.h"
#include "pass_values.h"
#include "reports.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds one pass as two fixed-width lines, 139 and 138 columns of spaces, with 16-column fields
// written at columns 0, 80 and 120, each line ended by CRLF and the pass by a blank line. For
// example, bathTenths 203 gives "Bad=20.3" on the first line and "Kol=30.3" (ten degrees more) on
// the second.
std::string pass(int bathTenths) {
    std::string a(139, ' '), b(138, ' ');
    char bath[32], collector[32];
    // The 32-byte buffers leave room to spare. The substr(0, 16) calls below cut each field to
    // exactly 16 characters, and the collector text is first padded with 8 spaces so that its 11
    // characters fill the field.
    std::snprintf(bath, sizeof bath, "Bad=%2d.%d\xB0  Dif= ", bathTenths / 10, bathTenths % 10);
    std::snprintf(collector, sizeof collector, "Kol=%2d.%d\xB0  ", bathTenths / 10 + 10, bathTenths % 10);
    a.replace(0, 16, "FILTER  strom2.1");
    a.replace(80, 16, std::string(bath).substr(0, 16));
    a.replace(120, 16, "VEL v2.0  Auto  ");
    b.replace(0, 16, "Ein: bis 12:00  ");
    b.replace(80, 16, (std::string(collector) + "        ").substr(0, 16));
    b.replace(120, 16, "07:05:00  UA=Aus");
    return a + "\r\n" + b + "\r\n\r\n";
}

// One logged session: a starred header, then two passes whose bath values differ by a tenth, then
// two CRLFs. Every third session (i % 3 == 0) is "Hallenbd", the rest "Freibad". For example, i =
// 5 gives "Freibad 05:05:35 06.06.26", because the hour is i % 24, the day i % 28 + 1 and the
// month i % 12 + 1.
std::string session(int i) {
    char header[128];
    std::snprintf(header, sizeof header, "******************** %-8s %02d:%02d:%02d  %02d.%02d.26 ******************\r\n",
                  i % 3 ? "Freibad" : "Hallenbd", i % 24, i % 60, (i * 7) % 60, i % 28 + 1, i % 12 + 1);
    return header + pass(200 + i % 100) + pass(201 + i % 100) + "\r\n\r\n";
}

// The program run on one file, standard output to /dev/null: wall time and
// peak resident memory (what the kernel counted for the child).
void runProgram(const char* program, const char* what, const std::vector<std::string>& args, double megabytes) {
    // The clock starts before fork, so the wall time includes fork and exec as well as the run.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so program must be a path; a failed exec shows up as "exit
        // 127" in the printed line.
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the resource use of this child alone. ru_maxrss is in kilobytes on Linux,
    // hence the division by 1024 for MB; a child ended by a signal prints exit -1.
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-34s %6.2f s  %6.1f MB peak  (%.0f MB input, exit %d)\n", what, wall, usage.ru_maxrss / 1024.0,
                megabytes, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    // The number of in-process sessions only; the files for the program runs are sized by bytes,
    // not by this count.
    const int count = argc > 1 ? std::atoi(argv[1]) : 30000;
    const char* program = argc > 2 ? argv[2] : FERNWARTUNG_LOG_BIN;
    // The program first, while this process is small: a child's peak
    // memory counts what it shared with its parent at the fork.
    char pattern[] = "/tmp/logbook-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const std::string big = dir + "/100mb.txt", garbage = dir + "/garbage.txt";
    {
        std::ofstream out(big, std::ios::binary);
        size_t written = 0;
        // Whole sessions are written until at least 100,000,000 bytes, so the file ends a little
        // past 100 MB and never in the middle of a session.
        for (int i = 0; written < 100'000'000; ++i) {
            const std::string s = session(i);
            out << s;
            written += s.size();
        }
        std::ofstream bad(garbage, std::ios::binary);
        char line[32];
        // Lines such as "kaputt 0\r\n" and "kaputt 1\r\n", numbered on, until at least 20,000,000
        // bytes.
        for (size_t n = 0, i = 0; n < 20'000'000; ++i) {
            const int length = std::snprintf(line, sizeof line, "kaputt %zu\r\n", i);
            bad.write(line, length);
            n += static_cast<size_t>(length);
        }
    }
    std::printf("%s:\n", program);
    runProgram(program, "100 MB log, table", {big}, 100);
    runProgram(program, "100 MB log, CSV", {"--csv", big}, 100);
    runProgram(program, "100 MB log, HTML", {"--html", dir + "/report.html", big}, 100);
    runProgram(program, "20 MB garbage lines, table", {garbage}, 20);
    runProgram(program, "20 MB garbage lines, CSV", {"--csv", garbage}, 20);
    // report.html exists only because the HTML run wrote it; rmdir succeeds only once all three
    // files are gone.
    for (const std::string& f : {big, garbage, dir + "/report.html"}) std::remove(f.c_str());
    rmdir(dir.c_str());
    std::printf("\nin-process:\n");
    std::string log;
    // The whole log is built in memory before the clock starts, so "read" times parsing only, not
    // generation.
    for (int i = 0; i < count; ++i) log += session(i);
    const double t0 = seconds();
    logbook::LogContents contents;
    logbook::readLog("year.txt", log, contents);
    const double t1 = seconds();
    std::vector<logbook::SessionSummary> table, csv;
    for (const logbook::LogSession& s : contents.sessions) table.push_back(logbook::summarize(s, logbook::Report::TABLE));
    // stable_sort keeps the log order of sessions that earlier ranks as equal, so the table order
    // is deterministic.
    std::stable_sort(table.begin(), table.end(), logbook::earlier);
    std::ostringstream tableText, csvText;
    logbook::writeTable(tableText, table);
    // t2 - t1 covers summarising, sorting and writing the table; the CSV span repeats its own
    // summarising and sorting.
    const double t2 = seconds();
    for (const logbook::LogSession& s : contents.sessions) csv.push_back(logbook::summarize(s, logbook::Report::CSV));
    std::stable_sort(csv.begin(), csv.end(), logbook::earlier);
    logbook::writeCsv(csvText, csv);
    const double t3 = seconds();
    // Sizes are printed in decimal megabytes (1e6 bytes).
    std::printf("log:               %d sessions, %.1f MB, %zu diagnostics\n", count, log.size() / 1e6,
                contents.diagnostics.size());
    std::printf("read:              %.3f s\n", t1 - t0);
    std::printf("order and table:   %.3f s (%zu bytes)\n", t2 - t1, tableText.str().size());
    std::printf("read and table:    %.3f s\n", t2 - t0);
    std::printf("CSV:               %.3f s (%zu bytes)\n", t3 - t2, csvText.str().size());

    return 0;
}
