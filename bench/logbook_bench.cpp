// Log reading benchmark: a year of server-mode calls (30,000 sessions of two
// passes, as the terminal logs them) read, ordered and tabled, as
// fernwartung-log does.
//
//   logbook_bench [sessions]
#include "log_reader.h"
#include "pass_values.h"
#include "reports.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string pass(int bathTenths) {
    std::string a(139, ' '), b(138, ' ');
    char bath[32], collector[32];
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

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 30000;
    std::string log;
    for (int i = 0; i < count; ++i) {
        char header[128];
        std::snprintf(header, sizeof header, "******************** %-8s %02d:%02d:%02d  %02d.%02d.26 ******************\r\n",
                      i % 3 ? "Freibad" : "Hallenbd", i % 24, i % 60, (i * 7) % 60, i % 28 + 1, i % 12 + 1);
        log += header;
        log += pass(200 + i % 100);
        log += pass(201 + i % 100);
        log += "\r\n\r\n";
    }
    const double t0 = seconds();
    logbook::LogContents contents;
    logbook::readLog("year.txt", log, contents);
    const double t1 = seconds();
    const auto sessions = logbook::selectSessions(contents.sessions, {});
    const std::string table = logbook::sessionTable(sessions);
    const double t2 = seconds();
    const std::string csv = logbook::csvReport(sessions);
    const double t3 = seconds();
    std::printf("log:               %d sessions, %.1f MB, %zu diagnostics\n", count, log.size() / 1e6,
                contents.diagnostics.size());
    std::printf("read:              %.3f s\n", t1 - t0);
    std::printf("order and table:   %.3f s (%zu bytes)\n", t2 - t1, table.size());
    std::printf("read and table:    %.3f s\n", t2 - t0);
    std::printf("CSV:               %.3f s (%zu bytes)\n", t3 - t2, csv.size());
    return 0;
}
