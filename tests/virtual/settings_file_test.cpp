// fernwartung.ini as the user made it: what the program saves it reads back
// at the next start, field by field, even a field typed to its full length.
#include "connect/config_file.h"
#include "connect/identification.h"
#include "support/settings_file_fixture.h"

namespace {

using Kind = test::ModemPeer::Kind;

const std::string SECOND_INIT = "ATQ0V1E0L2M1&K0%C0\\N0S0=0";

using SettingsFileTest = SettingsFileFixture;

// Each field at its full length (14, 49, 49, 14 characters) with the others
// ordinary; one line longer than its field still splits as it always did.
TEST_F(SettingsFileTest, FullLengthFieldsSurviveASaveAndTheNextStart) {
    const std::string port14 = "COM00000000001";
    const std::string phone49 = "0,1234-" + std::string(42, '5');
    const std::string init49 = "ATZ" + std::string(46, 'S');
    const std::string pin14 = "00000000001234";
    struct Case {
        const char* name;
        ConnectionSettings saved;
    };
    const Case cases[] = {
        {"port text", {port14, "0815", "ATZ", "1234"}},
        {"telephone number", {"1", phone49, "ATZ", "1234"}},
        {"init string", {"1", "0815", init49, "1234"}},
        {"pin", {"1", "0815", "ATZ", pin14}},
        {"all four", {port14, phone49, init49, pin14}},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (crlf ? " (edited to CR LF)" : ""));
            save(c.saved);
            if (crlf) {
                std::string content;
                for (char ch : readFile("fernwartung.ini")) content += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                writeFile("fernwartung.ini", content);
            }
            StartupState next;
            ASSERT_EQ(readConfigFile(iniPath(), next), ConfigRead::Read);
            EXPECT_EQ(next.settings.portText, c.saved.portText);
            EXPECT_EQ(next.settings.phoneNumber, c.saved.phoneNumber);
            EXPECT_EQ(next.settings.modemInitString, c.saved.modemInitString);
            EXPECT_EQ(next.settings.pinText, c.saved.pinText);
            EXPECT_EQ(next.portNumber, 1);
            EXPECT_EQ(next.pinCode, 1234);
        }
    }

    // Fifteen characters do not fit: the fifteenth starts the next line.
    writeFile("fernwartung.ini", "COM000000000011\n0815\nATZ\n1234\n");
    StartupState split;
    ASSERT_EQ(readConfigFile(iniPath(), split), ConfigRead::Read);
    EXPECT_EQ(split.settings.portText, port14);
    EXPECT_EQ(split.settings.phoneNumber, "1");
    EXPECT_EQ(split.settings.modemInitString, "0815");
    EXPECT_EQ(split.settings.pinText, "ATZ");
}

// The whole road: an init string typed at its full 49 characters is saved,
// and the next run still dials with the pin of line 4.
TEST_F(SettingsFileTest, TypedFullInitStringKeepsThePinForTheNextRun) {
    const std::string init49 = "AT" + std::string(47, 'S');
    peer = test::ModemPeer(Kind::Modem);
    peer.refused = {"ATZ", "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0", SECOND_INIT};
    controllerAnswers(true);
    writeFile("fernwartung.ini", "1\n0815\nATZ\n1234\n");
    virt::keysWhenScreenShows("Fehler bitte Initstring", std::string(SECOND_INIT.size(), '\b') + init49 + "\r");
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(readFile("fernwartung.ini"), "1\n0815\n" + init49 + "\n1234\n");

    nextCase(Kind::Modem);
    controllerAnswers(true);
    writeFile("fernwartung.ini", "1\n0815\n" + init49 + "\n1234\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(startup.settings.modemInitString, init49);
    EXPECT_EQ(startup.pinCode, 1234);
    EXPECT_FALSE(everShown("Pincode ist leider nicht korrekt!"));
    EXPECT_EQ(deviceIdentity.deviceModel, 4);  // connected and identified
}


}  // namespace
