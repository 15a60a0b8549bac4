// Faults injected into the controller's replies, and the faults of the link
// itself (a dropped line, an absent controller).
#include <gtest/gtest.h>

#include "sim_line.h"

using namespace simtest;

// One row of the SpoiledReply table: the fault planned before a single read and the exact bytes
// expected within the exchange's 1000 ms window, where an empty vector means nothing arrived.
struct FaultCase {
    const char* name;
    sim::ReplyFault fault;
    Bytes onTheWire;  // reply to reading register 0x10 = 0x1234 at firmware 20
};

// Each instance runs with one FaultCase, and the generator in the instantiation names it after the
// case's name field.
class SpoiledReply : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SpoiledReply, ReplyIsSpoiledOnceThenSoundAgain) {
    const FaultCase& c = GetParam();
    Line line;
    line.eq.controller().setRegister(0x10, 0x1234);
    line.connectCable();
    // The fault is planned only after the cable is up, so the first exchange below is the first
    // request that can meet it.
    line.eq.faults().add(c.fault);
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(0x10)), c.onTheWire);
    line.runFor(2000);  // whatever comes late, comes now
    // The second read must come back sound, which shows a planned fault is spent on one reply; for
    // Late, the runFor(2000) above lets the delayed reply drain first so it is not mixed into this
    // read.
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(0x10)), bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B}));
}

// The None row equals the sound reply checked at the end of the test. Short lacks the last byte,
// Overlong adds a zero, Corrupt differs only in the last byte, and Lost and Late yield nothing in
// the window.
INSTANTIATE_TEST_SUITE_P(
    Faults, SpoiledReply,
    ::testing::Values(FaultCase{"None", sim::ReplyFault::None, bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B})},
                      FaultCase{"Lost", sim::ReplyFault::Lost, Bytes{}},
                      FaultCase{"Short", sim::ReplyFault::Short, bytes({0xAE, 0xAE, 0x12, 0x34})},
                      FaultCase{"Overlong", sim::ReplyFault::Overlong, bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B, 0x00})},
                      FaultCase{"Corrupt", sim::ReplyFault::Corrupt, bytes({0xAE, 0xAE, 0x12, 0x34, 0x6A})},
                      FaultCase{"Unflagged", sim::ReplyFault::Unflagged, bytes({0xAA, 0xAE, 0x12, 0x34, 0x6F})},
                      FaultCase{"EndOfRemote", sim::ReplyFault::EndOfRemote, bytes({0x55, 0x55, 0x00, 0x00, 0x4D})},
                      // within the terminal's 1000 ms nothing comes
                      FaultCase{"Late", sim::ReplyFault::Late, Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, LateReplyArrivesAfterTheDeadline) {
    sim::EquipmentConfig config = quietCable();
    config.timing.lateReplyMs = 1400;
    Line line(config);
    line.connectCable();
    line.eq.faults().add(sim::ReplyFault::Late);
    // send and readAt stand in for exchange, because exchange reads for exactly 1000 ms and would
    // hide when the late reply lands.
    line.send(burst());
    line.send(sim::readRegisterRequest(0x10));
    const uint64_t sent = line.now;
    EXPECT_TRUE(line.readAt(sent + 1000).empty());
    EXPECT_EQ(line.readAt(sent + 1400).size(), 5u);
}

TEST(Faults, LosingNRepliesLosesExactlyN) {
    Line line;
    line.connectCable();
    // Three losses are planned; the loop checks each is spent on its own request, the fourth
    // request gets a full reply, and pending() falls to 0.
    line.eq.faults().loseReplies(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(line.exchange(sim::readRegisterRequest(1)).empty()) << i;
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(1)).size(), 5u);
    EXPECT_EQ(line.eq.faults().pending(), 0u);
}

TEST(Faults, RequestsWithABadCheckDoNotUseUpPlannedFaults) {
    Line line;
    line.connectCable();
    line.eq.faults().loseReplies(1);
    sim::Frame bad = sim::readRegisterRequest(1);
    // Flipping every bit of the check byte makes the frame fail validation; the test expects it
    // dropped before the fault plan is consulted, so the planned loss stays pending.
    bad[4] ^= 0xFF;
    line.exchange(bad);
    EXPECT_EQ(line.eq.faults().pending(), 1u);
}

TEST(Faults, AbsentControllerIdentifiesWithoutBit7) {
    Line line;
    line.connectCable();
    line.eq.controller().setPresent(false);
    const Bytes reply = line.exchange(sim::writeRegisterRequest(0, 0x2B00));
    // The size is asserted first so that reply[3] cannot be read past a short or empty reply.
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[3] & 0x80, 0);
}

TEST(Faults, DetachedEquipmentHearsAndSaysNothing) {
    Line line;
    line.connectCable();
    // After detaching, no request gets an answer and lines() reports no status line set at all.
    line.eq.setAttached(false, line.now);
    EXPECT_TRUE(line.exchange(sim::readRegisterRequest(1)).empty());
    EXPECT_EQ(line.eq.lines(line.now), 0u);
}
