// Saving fernwartung.ini onto a full disk (a temporary file that is a link
// to /dev/full).
#include "connect/identification.h"
#include "session/startup_state.h"
#include "support/connection_fixture.h"

#include <filesystem>

namespace {

using Kind = test::ModemPeer::Kind;

class SettingsSaveFullDiskTest : public ConnectionTest {};

// A write that fails (a full disk) leaves the old file as it was and says so.
TEST_F(SettingsSaveFullDiskTest, FailedSaveKeepsTheOldFile) {
    peer = test::ModemPeer(Kind::Modem);
    controllerAnswers(true);
    writeFile("fernwartung.ini", "1\n0815\nATZ\n");
    std::filesystem::create_symlink("/dev/full", directory + "/fernwartung.ini.tmp");
    virt::keysWhenScreenShows("Pincode eingeben", "1234\r");

    EXPECT_EQ(run(), 1);
    EXPECT_EQ(readFile("fernwartung.ini"), "1\n0815\nATZ\n");
    EXPECT_TRUE(everShown("kann Fernwartung.ini nicht schliessen"));
    EXPECT_TRUE(everShown("FEHLER"));
    EXPECT_FALSE(std::filesystem::is_symlink(directory + "/fernwartung.ini.tmp"));
    EXPECT_EQ(deviceIdentity.deviceModel, 0);  // the program ended before identifying
}

}  // namespace
