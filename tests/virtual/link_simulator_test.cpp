// The transactions against the simulated controller on a cable already in
// data mode: values make the round trip, and every kind of spoilt reply costs
// exactly one try that begins with a burst.
#include "connect/identification.h"
#include "session/startup_state.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "support/scripted_peer.h"
#include "support/sim_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class LinkSimTest : public ::testing::Test {
protected:
    // Fresh for every case: the equipment's time never runs backwards.
    struct Rig {
        sim::Equipment equipment;
        test::SimPeer peer{equipment};
    };
    std::unique_ptr<Rig> rig;

    void SetUp() override {
        rig = std::make_unique<Rig>();
        sim::Equipment& equipment = rig->equipment;
        virt::reset();
        virt::setTimeLimit(10u * 60u * 1000u);
        equipment.port().enterDataMode(0);
        virt::attachPort(1, &rig->peer);
        session.portHandle = openPort(1);
        ASSERT_NE(session.portHandle, NO_PORT);
    }

    // Firmware as the identification would have set it from the controller.
    static int run(const std::function<void()>& piece) {
        return virt::runPiece([&] {
            deviceIdentity.firmwareVersion = 20;
            piece();
        });
    }

    sim::Equipment& equipment() { return rig->equipment; }

    int bursts() {
        const test::Bytes wire = equipment().transcript().received();
        int n = 0;
        for (auto it = wire.begin();
             (it = std::search(it, wire.end(), test::SYNC_BURST.begin(), test::SYNC_BURST.end())) != wire.end();
             ++it)
            ++n;
        return n;
    }
};

TEST_F(LinkSimTest, ValuesMakeTheRoundTrip) {
    uint16_t value = 0;
    uint8_t minutes = 0, hours = 0;
    EXPECT_EQ(run([&] {
                  writeRegister(0x91, 0x1234);
                  value = readRegister(0x91);
                  setClockTime(21, 45);
                  readClockTime(hours, minutes);
              }),
              -1);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(equipment().controller().reg(0x91), 0x1234);
    EXPECT_EQ(hours, 21);
    EXPECT_EQ(minutes, 45);
    const test::Bytes wire = equipment().transcript().received();
    test::Bytes start = test::SYNC_BURST;
    start.insert(start.end(), {0x02, 0x91, 0x12, 0x34, 0xF8});
    ASSERT_GE(wire.size(), start.size());
    EXPECT_EQ(test::Bytes(wire.begin(), wire.begin() + static_cast<long>(start.size())), start);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(linkStats.Retrys, 0u);
}

TEST_F(LinkSimTest, EachSpoiltReplyCostsOneTry) {
    const sim::ReplyFault faults[] = {sim::ReplyFault::Lost, sim::ReplyFault::Short, sim::ReplyFault::Corrupt,
                                      sim::ReplyFault::Unflagged, sim::ReplyFault::Late};
    for (sim::ReplyFault fault : faults) {
        SCOPED_TRACE(sim::describe(fault));
        SetUp();
        equipment().controller().setRegister(0x40, 0x0BEE);
        equipment().faults().add(fault);
        uint16_t first = 0, second = 0;
        EXPECT_EQ(run([&] {
                      first = readRegister(0x40);
                      second = readRegister(0x40);
                  }),
                  -1);
        EXPECT_EQ(first, 0x0BEE);
        EXPECT_EQ(second, 0x0BEE);
        EXPECT_EQ(linkStats.Retrys, 1u);
        EXPECT_EQ(linkStats.Pakete, 2u);
        EXPECT_EQ(bursts(), 2);  // the connection's first request and the retry
    }
}

TEST_F(LinkSimTest, ControllerEndingRemoteMaintenanceEndsTheProgram) {
    equipment().faults().add(sim::ReplyFault::EndOfRemote);
    virt::keysWhenScreenShows("abgebrochen", " ");
    EXPECT_EQ(run([] { readRegister(0x40); }), 1);
    EXPECT_EQ(linkStats.Retrys, 0u);
    EXPECT_FALSE(virt::portOpen(1));
}

TEST_F(LinkSimTest, SilentControllerCostsEightTriesEachWithABurst) {
    equipment().stopAnswering(0);
    virt::keysWhenScreenShows("Kommunikationsfehler", " ");
    EXPECT_EQ(run([] { writeClock(0x0D, 1); }), 1);
    EXPECT_EQ(bursts(), 8);
    EXPECT_EQ(linkStats.Retrys, 8u);
}

}  // namespace
