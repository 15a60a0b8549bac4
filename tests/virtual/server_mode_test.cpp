// Server mode: the box with the call count, the wait for RING, answering,
// the missed call and giving up.
#include "connect/connection.h"
#include "connect/modem_dialogue.h"
#include "connect/identification.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "support/connection_fixture.h"

namespace {

using Kind = test::ModemPeer::Kind;

const std::string INIT = "ATZ\r\n";

class ServerModeTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        peer.answerDelayMs = 200;
        controllerAnswers(false);
        writeFile("fernwartung.ini", "1\n\nATZ\n\n");
    }
};

TEST_F(ServerModeTest, CallIsAnsweredCountedAndIdentified) {
    peer.ringAt(10000);
    // Left over from an earlier call: every wait starts the statistics anew.
    linkStats = LinkStats{5, 7, 300};

    virt::keysWheneverScreenShows("1 Anruf", "x");  // given up while waiting for the next
    EXPECT_EQ(run({"/s"}), 1);
    EXPECT_TRUE(everShown("       Servermodus       "));
    EXPECT_TRUE(everShown("0 Anrufe"));
    EXPECT_TRUE(everShown("warte auf Anruf(e)"));
    EXPECT_EQ(peer.timeOf("ATA\r\n"), 10000u);  // at once on RING (100 ms polls)
    // Answered, shown, hung up, and the modem made ready for the next call.
    EXPECT_EQ(peer.wire.substr(0, INIT.size() + 5), INIT + "ATA\r\n");
    const size_t hangUp = peer.wire.find("+++ATH0\r\n");
    ASSERT_NE(hangUp, std::string::npos);
    EXPECT_EQ(peer.wire.find(INIT, hangUp), hangUp + 9);
    EXPECT_EQ(connectionState.callCount, 1);
    EXPECT_EQ(deviceIdentity.deviceModel, 4);
    // The wait for the next call started the statistics anew.
    EXPECT_EQ(linkStats.Pakete, 0u);
    EXPECT_EQ(linkStats.Retrys, 0u);
    // Each call starts on a clear screen with the modem's connect line.
    EXPECT_EQ(row(2).rfind(" Modem: CONNECT 38400/ARQ ", 0), 0u) << row(2);
    EXPECT_EQ(row(1).rfind(" Verbindung über COM1 seit 0:00:00", 0), 0u) << row(1);
}

TEST_F(ServerModeTest, MissedCallProbesTheModemAgain) {
    peer.missedCalls = 1;
    peer.ringAt(10000);
    peer.ringAt(150000);

    EXPECT_EQ(run({"/s"}), 1);
    // No CONNECT within 99 s: "+++", then the modem is initialised again.
    const uint64_t escape = peer.timeOf("+++");
    EXPECT_GE(escape, 10000u + 99000u);
    EXPECT_LE(escape, 10000u + 99050u);
    EXPECT_EQ(peer.timeOf(INIT.substr(0, 3), 1), escape + 3000);
    const std::string calls = INIT + "ATA\r\n+++" + INIT + "ATA\r\n";
    EXPECT_EQ(peer.wire.substr(0, calls.size()), calls);
    EXPECT_EQ(peer.timeOf("ATA\r\n", 1), 150000u);
    EXPECT_EQ(connectionState.callCount, 1);  // the missed call does not count
    EXPECT_EQ(deviceIdentity.deviceModel, 4);
}

TEST_F(ServerModeTest, EndsWithoutAModemOrOnAKey) {
    struct Case {
        const char* name;
        Kind kind;
        uint64_t keyAt;
        std::string message;
    };
    const Case cases[] = {
        {"key while waiting", Kind::Modem, 20000, "Servermodus wurde abgebrochen"},
        {"controller on a cable", Kind::Cable, 0, "im Servermodus Modem nicht erkannt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        peer = test::ModemPeer(c.kind);
        peer.ringAt(60000);
        if (c.keyAt) virt::keysAt(c.keyAt, "x");

        // Neither restarts: the box waits for a key and ends with 1.
        EXPECT_EQ(run({"/s"}), 1);
        EXPECT_TRUE(everShown(c.message));
        EXPECT_TRUE(everShown("zum beenden eine Taste drücken"));
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_EQ(peer.timeOf("ATA\r\n"), virt::NEVER);
        EXPECT_EQ(deviceIdentity.deviceModel, 0);
        EXPECT_LT(virt::now(), 60000u);
    }
}

}  // namespace
