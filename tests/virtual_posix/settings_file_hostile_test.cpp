// fernwartung.ini in a folder others can write to, or not a file at all:
// a link planted where a temporary file could go is never followed, and a
// FIFO in the ini's place does not hold the start.
#include "connect/identification.h"
#include "session/startup_state.h"
#include "support/connection_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Kind = test::ModemPeer::Kind;

class SettingsFileHostileTest : public ConnectionTest {};

TEST_F(SettingsFileHostileTest, PlantedLinksAndFifosChangeNothing) {
    const std::string defaultInit = "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0";
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(const std::string& dir)> plant;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"a link at the temporary name of old", Kind::Modem,
         [](const std::string& dir) {
             std::ofstream(dir + "/fernwartung.ini") << "1\n0815\nATZ\n";
             fs::create_symlink(dir + "/victim", dir + "/fernwartung.ini.tmp");
         },
         {{"Pincode eingeben", "1234\r"}}, "1\n0815\nATZ\n1234\n"},
        {"fernwartung.ini is a FIFO", Kind::Cable,
         [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/fernwartung.ini").c_str(), 0600), 0); },
         {{"Portnummer (1 bis 8)", "\r"}}, "1\n\n" + defaultInit + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        peer = test::ModemPeer(c.kind);
        setName("Testbad ");
        controllerAnswers(c.kind == Kind::Modem);
        writeFile("victim", "unberuehrt");
        c.plant(directory);
        for (const auto& [text, keys] : c.keys) virt::keysWhenScreenShows(text, keys);

        EXPECT_EQ(run(), 1);
        EXPECT_EQ(deviceIdentity.deviceModel, 4);  // the whole road ran
        EXPECT_EQ(readFile("fernwartung.ini"), c.saved);
        EXPECT_EQ(readFile("victim"), "unberuehrt");
        // What was planted stays as it was; only our own file is gone.
        EXPECT_EQ(fs::is_symlink(directory + "/fernwartung.ini.tmp"), c.kind == Kind::Modem);
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(directory)) entries += entry.path().filename() != "" ? 1 : 0;
        EXPECT_EQ(entries, c.kind == Kind::Modem ? 3u : 2u) << "fernwartung.ini, victim and the planted link";
    }
}

}  // namespace
