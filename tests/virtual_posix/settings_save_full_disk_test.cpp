// Saving fernwartung.ini onto a full disk (a file size limit makes the
// temporary file's write fail as a full disk would).
#include "connect/identification.h"
#include "session/startup_state.h"
#include "support/connection_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace {

using Kind = test::ModemPeer::Kind;

class SettingsSaveFullDiskTest : public ConnectionTest {};

// A write that fails (a full disk) leaves the old file as it was and says so.
TEST_F(SettingsSaveFullDiskTest, FailedSaveKeepsTheOldFile) {
    peer = test::ModemPeer(Kind::Modem);
    controllerAnswers(true);
    writeFile("fernwartung.ini", "1\n0815\nATZ\n");
    virt::keysWhenScreenShows("Pincode eingeben", "1234\r");

    // No byte fits: the write fails with EFBIG instead of a signal.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    full.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const int code = run();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFile("fernwartung.ini"), "1\n0815\nATZ\n");
    EXPECT_TRUE(everShown("kann Fernwartung.ini nicht schliessen"));
    EXPECT_TRUE(everShown("FEHLER"));
    EXPECT_FALSE(temporaryLeft(directory + "/fernwartung.ini"));
    EXPECT_EQ(deviceIdentity.deviceModel, 0);  // the program ended before identifying
}

}  // namespace
