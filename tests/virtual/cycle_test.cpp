// The connection cycle: saving the typed-in settings to fernwartung.ini,
// with the values in use, and never a half-written file.
#include "connect/identification.h"
#include "session/startup_state.h"
#include "support/connection_fixture.h"

#include <set>

namespace {

using Kind = test::ModemPeer::Kind;
using virt::KEY_ENTER;

// Runs the whole connection cycle against a simulated cable or modem peer and checks what ends up
// in fernwartung.ini. Each case rebuilds the fixture, chooses the peer and the init strings it
// refuses, optionally writes an existing file, and queues keys to be typed when given prompts
// appear. After the run the file must hold the values in use, the edited flag must be clear, and
// no temporary file may remain.
const std::string DEFAULT_INIT = "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0";
const std::string SECOND_INIT = "ATQ0V1E0L2M1&K0%C0\\N0S0=0";

class CycleTest : public ConnectionTest {};

TEST_F(CycleTest, SavesTypedSettingsWithTheValuesInUse) {
    struct Case {
        const char* name;
        Kind kind;
        std::vector<std::string> args;
        const char* ini;  // nullptr: no file
        std::set<std::string> refused;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string saved;  // expected content afterwards
    };
    // Backspaces as many as SECOND_INIT has characters erase the init string offered at the
    // prompt, then AT&F and Enter are typed in its place.
    const std::string retype = std::string(SECOND_INIT.size(), '\b') + "AT&F" + KEY_ENTER;
    const Case cases[] = {
        {"nothing typed", Kind::Cable, {}, "COM1\r\n0815\nATZ\n99", {}, {}, "COM1\r\n0815\nATZ\n99"},
        {"nothing typed, /t given", Kind::Modem, {"/t4711"}, "1\n0815\nATZ\n1234\n", {}, {}, "1\n0815\nATZ\n1234\n"},
        {"port typed at the prompt", Kind::Cable, {}, nullptr, {}, {{"Portnummer (1 bis 8)", KEY_ENTER}},
         "1\n\n" + DEFAULT_INIT + "\n\n"},
        {"pin typed, number from /t", Kind::Modem, {"/t0,1234-56789"}, "1\n999\nATZ\n", {},
         {{"Pincode eingeben", "1234\r"}}, "1\n0,1234-56789\nATZ\n1234\n"},
        {"init string corrected", Kind::Modem, {}, "1\n0815\nATZ\n1234\n", {"ATZ", DEFAULT_INIT, SECOND_INIT},
         {{"Fehler bitte Initstring", retype}}, "1\n0815\nAT&F\n1234\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is torn down and set up again per case so no file, peer or key from an
        // earlier case remains.
        TearDown();
        SetUp();
        peer = test::ModemPeer(c.kind);
        peer.refused = c.refused;
        setName("Testbad ");
        controllerAnswers(c.kind == Kind::Modem);
        if (c.ini) writeFile("fernwartung.ini", c.ini);
        for (const auto& [text, keys] : c.keys) virt::keysWhenScreenShows(text, keys);

        EXPECT_EQ(run(c.args), 1);
        // Model 4 identified shows the cycle reached the controller before the file is judged.
        EXPECT_EQ(deviceIdentity.deviceModel, 4);  // the whole road ran
        EXPECT_EQ(readFile("fernwartung.ini"), c.saved);
        EXPECT_FALSE(startup.settingsEdited);
        EXPECT_FALSE(temporaryLeft(directory + "/fernwartung.ini"));
    }
}

}  // namespace
