// The log file on a disk that is full or fills up: POSIX devices and file
// size limits make both happen on demand.
#include "monitor/info_screen.h"
#include "support/info_screen_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <string>

namespace {

const std::string HEADER = "******************** Testbad  07:05:09  06.12.26 ******************\r\n";

TEST_F(InfoScreenTest, LogOnAFullDiskEndsTheProgramWithItsMessage) {
    // A full disk at the header.
    stillPool();
    startup.logPath = "/dev/full";
    virt::endKeyInput();
    EXPECT_EQ(run([] { showInfoScreen(); }), 1);
    EXPECT_TRUE(everShown("beim schreiben von Logdatei Fernwartung.txt"));

    // The disk fills up at the first record: what was there and the header
    // stay.
    stillPool();
    writeFile("fernwartung.txt", "alter Inhalt\r\n");
    virt::endKeyInput();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 14 + HEADER.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int code = run([] { showInfoScreen(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(everShown("beim schreiben der Logdatei Fernwartung.txt"));
    EXPECT_EQ(readFile("fernwartung.txt").substr(0, 14 + HEADER.size()), "alter Inhalt\r\n" + HEADER);
}

}  // namespace
