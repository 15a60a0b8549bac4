// The whole road from the program's entry to an identified controller with
// its settings memory loaded, against the simulated controller on a cable,
// behind its modem when dialling, and calling in to server mode.
#include "connect/connection.h"
#include "connect/modem_dialogue.h"
#include "connect/identification.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "support/connection_fixture.h"
#include "support/program_fixture.h"
#include "support/sim_peer.h"

#include <memory>

namespace {

class SimulatedConnectionTest : public ProgramTest {};

TEST_F(SimulatedConnectionTest, ReachesAnIdentifiedController) {
    struct Case {
        const char* name;
        sim::Attachment attachment;
        std::vector<std::string> args;
        int model, firmware;
        bool modemLink;
    };
    const Case cases[] = {
        {"cable", sim::Attachment::Cable, {}, sim::MODEL_KRT04VEL, 20, false},
        {"dialling", sim::Attachment::Modem, {"/t0 (30) 1234-5"}, sim::MODEL_VELMORA, 14, true},
        {"server mode", sim::Attachment::Modem, {"/s"}, sim::MODEL_KRT03VEL, 19, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        sim::EquipmentConfig config;
        config.attachment = c.attachment;
        config.controller.model = c.model;
        config.controller.firmware = c.firmware;
        config.controller.name = "Hallenbd";
        config.controller.pin = 4321;
        config.callIntervalMs = 30000;
        sim::Equipment equipment(config);
        equipment.controller().setClockByte(13, 0x5A, 0);
        test::SimPeer peer(equipment);
        writeFile("fernwartung.ini", "1\n\n\n4321\n");
        test::leaveWhenConnected();
        // Server mode: given up while waiting for the next call.
        virt::keysWheneverScreenShows("1 Anruf", "x");
        virt::attachPort(1, &peer);

        EXPECT_EQ(runProgram(c.args), 1);
        const bool server = !c.args.empty() && c.args[0] == "/s";
        // Server mode waits for the next call until given up with a key.
        EXPECT_EQ(everShown("FEHLER"), server);
        EXPECT_EQ(deviceIdentity.deviceModel, c.model);
        EXPECT_EQ(deviceIdentity.firmwareVersion, c.firmware);
        EXPECT_EQ(deviceIdentity.deviceName, "Hallenbd");
        EXPECT_EQ(settingsMemory.displaySettings, 0x5A);
        if (c.args.empty() || c.args[0] != "/s") {
            EXPECT_EQ(linkState.modemLink, c.modemLink);
        }
        EXPECT_EQ(linkState.cableLink, !c.modemLink);
        EXPECT_EQ(linkStats.Retrys, 0u);
        EXPECT_EQ(connectionState.callCount, c.args == std::vector<std::string>{"/s"} ? 1 : 0);
        if (c.attachment == sim::Attachment::Modem && connectionState.callCount == 0) {
            EXPECT_EQ(equipment.modem().dialled(), "03012345");
        }
        EXPECT_FALSE(virt::portOpen(1));
    }
}

}  // namespace
