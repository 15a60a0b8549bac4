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

// Each request goes out 10 ms after its predecessor or the moment the
// predecessor's reply is complete, whichever is later, however late the
// replies come; where they come after the 10 ms, the program waits on the
// line once per exchange instead of sleeping first. Replies that come
// early again are not taken before the 10 ms either, and a controller that
// then falls silent still has 1010 ms from the request.
TEST_F(LinkSimTest, RepliesAreTakenWhenCompleteButNotBeforeTheWaitAfterSending) {
    struct Case {
        uint64_t replyDelayMs;
        uint64_t spacingMs;   // from one request to the next
        size_t shortSleeps;   // 10 ms sleeps after sending, in six exchanges
    };
    const Case cases[] = {{5, 10, 6}, {10, 10, 6}, {15, 15, 1}, {40, 40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replyDelayMs);
        SetUp();
        equipment().port().timing().replyDelayMs = c.replyDelayMs;
        size_t shortSleeps = 0;
        uint64_t silentFor = 0;
        bool silentTry = true;
        const auto exchanges = [&](uint64_t replyDelayMs, int count) {
            equipment().port().timing().replyDelayMs = replyDelayMs;
            for (int i = 0; i < count; ++i) readRegister(0x40);
        };
        EXPECT_EQ(run([&] {
                      exchanges(c.replyDelayMs, 6);
                      for (const virt::Sleep& sleep : virt::sleeps()) shortSleeps += sleep.ms == 10;
                      exchanges(5, 2);
                      exchanges(c.replyDelayMs, 2);
                      equipment().stopAnswering(virt::now());
                      linkState.packet.bytes = {0x00, 0x40, 0x99, 0x66, 0x93};
                      linkState.packet.length = 5;
                      const uint64_t sent = virt::now();
                      silentTry = exchangePacket();
                      silentFor = virt::now() - sent;
                  }),
                  -1);
        std::vector<uint64_t> requests;
        for (const sim::Chunk& chunk : equipment().transcript().chunks())
            if (chunk.direction == sim::Direction::FromTerminal && chunk.bytes.size() == 5)
                requests.push_back(chunk.time);
        // Six requests, two with early replies, two more, the unanswered one.
        ASSERT_EQ(requests.size(), 11u);
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i] - requests[i - 1], i == 7 || i == 8 ? 10u : c.spacingMs) << i;
        EXPECT_EQ(shortSleeps, c.shortSleeps);
        EXPECT_FALSE(silentTry);
        EXPECT_EQ(silentFor, 1010u);
        EXPECT_EQ(linkStats.Retrys, 0u);
    }
}

TEST_F(LinkSimTest, SilentControllerCostsEightTriesEachWithABurst) {
    equipment().stopAnswering(0);
    virt::keysWhenScreenShows("Kommunikationsfehler", " ");
    EXPECT_EQ(run([] { writeClock(0x0D, 1); }), 1);
    EXPECT_EQ(bursts(), 8);
    EXPECT_EQ(linkStats.Retrys, 8u);
}

}  // namespace
