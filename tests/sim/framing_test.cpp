// The LinkPacket on the wire: request layouts, both reply forms, the sync
// burst that re-aligns the controller, and silence for a wrong check byte.
#include <gtest/gtest.h>

#include "sim_line.h"

using namespace simtest;

TEST(Framing, RequestBuildersMatchTheTerminalsBytes) {
    const auto asBytes = [](const sim::Frame& f) { return Bytes(f.begin(), f.end()); };
    EXPECT_EQ(asBytes(sim::readRegisterRequest(0x10)), bytes({0x00, 0x10, 0x99, 0x66, 0xA2}));
    EXPECT_EQ(asBytes(sim::writeRegisterRequest(0x91, 0x1234)), bytes({0x02, 0x91, 0x12, 0x34, 0xF8}));
    EXPECT_EQ(asBytes(sim::readClockRequest(4)), bytes({0x01, 0x04, 0x99, 0x66, 0xB7}));
    EXPECT_EQ(asBytes(sim::writeRegisterRequest(0, 0x0401)), bytes({0x02, 0x00, 0x04, 0x01, 0x4A}));
}

struct WireCase {
    const char* name;
    int firmware;
    Bytes request;
    Bytes reply;
};

// Register 0x10 holds 0x1234 and the clock's day is the 15th.
class WireFormat : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireFormat, RequestGetsItsReply) {
    const WireCase& c = GetParam();
    sim::EquipmentConfig config = quietCable();
    config.controller.firmware = c.firmware;
    Line line(config);
    line.eq.controller().setRegister(0x10, 0x1234);
    line.connectCable();
    line.send(burst());
    line.send(c.request);
    EXPECT_EQ(line.runFor(1000), c.reply);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WireFormat,
    ::testing::Values(
        WireCase{"ReadRegisterFirmware14", 14, bytes({0x00, 0x10, 0x99, 0x66, 0xA2}),
                 bytes({0x04, 0x00, 0x12, 0x34, 0x6F})},
        WireCase{"ReadRegisterFirmware20", 20, bytes({0x00, 0x10, 0x99, 0x66, 0xA2}),
                 bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B})},
        WireCase{"ReadRegisterFirmware0", 0, bytes({0x00, 0x10, 0x99, 0x66, 0xA2}),
                 bytes({0x04, 0x00, 0x12, 0x34, 0x6F})},
        WireCase{"ReadClockDay", 20, bytes({0x01, 0x04, 0x99, 0x66, 0xB7}), bytes({0xAE, 0xAE, 0x00, 0x15, 0x58})},
        WireCase{"WriteRegisterEchoes", 20, bytes({0x02, 0x91, 0x12, 0x34, 0xF8}),
                 bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B})},
        WireCase{"UnknownCommandIsIgnored", 20, bytes({0x07, 0x10, 0x99, 0x66, 0xA5}), Bytes{}},
        WireCase{"WrongCheckByteIsIgnored", 20, bytes({0x00, 0x10, 0x99, 0x66, 0xA3}), Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, WritesReachRegistersAndClock) {
    Line line;
    line.connectCable();
    line.exchange(sim::writeRegisterRequest(0x91, 0x1234));
    line.exchange(sim::writeClockRequest(40, 0x5A));
    EXPECT_EQ(line.eq.controller().reg(0x91), 0x1234);
    EXPECT_EQ(line.eq.controller().clockByte(40, line.now), 0x5A);
}

TEST(Framing, ReplyComesAfterTheReplyDelayFromTheFifthByte) {
    sim::EquipmentConfig config = quietCable();
    config.timing.replyDelayMs = 7;
    Line line(config);
    line.connectCable();
    line.send(burst());
    const Bytes request = bytes({0x00, 0x10, 0x99, 0x66, 0xA2});
    line.send(Bytes(request.begin(), request.begin() + 4));
    line.readAfter(50);
    line.send(Bytes{request[4]});
    const uint64_t fifth = line.now;
    EXPECT_EQ(line.eq.nextEvent(fifth), fifth + 7);
    EXPECT_TRUE(line.readAt(fifth + 6).empty());
    EXPECT_EQ(line.readAt(fifth + 7).size(), 5u);
}

TEST(Framing, GarbageMisalignsUntilTheSyncBurst) {
    Line line;
    line.connectCable();
    line.eq.controller().setRegister(0x10, 0x1234);
    const Bytes expected = bytes({0xAE, 0xAE, 0x12, 0x34, 0x6B});

    // Two stray bytes shift every later frame: the request is cut in two and
    // neither half validates.
    line.send(bytes({0x55, 0x01}));
    line.send(sim::readRegisterRequest(0x10));
    EXPECT_TRUE(line.runFor(1000).empty());

    // The burst drops the partial frame wherever it stands.
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(0x10)), expected);

    // A partial frame of 1 to 4 bytes before a burst does not matter either.
    for (int stray = 1; stray <= 4; ++stray) {
        line.send(Bytes(static_cast<size_t>(stray), 0x00));
        EXPECT_EQ(line.exchange(sim::readRegisterRequest(0x10)), expected) << stray << " stray bytes";
    }
}

TEST(Framing, WrongCheckByteCostsOnlyThatRequest) {
    Line line;
    line.connectCable();
    sim::Frame bad = sim::readRegisterRequest(0x10);
    bad[4] ^= 0x01;
    line.send(burst());
    const unsigned before = line.eq.port().badFrames();  // the burst's own bytes make frames too
    line.send(bad);
    EXPECT_TRUE(line.runFor(1000).empty());
    EXPECT_EQ(line.eq.port().badFrames(), before + 1);
    // Still aligned: the next request needs no burst.
    line.send(sim::readRegisterRequest(0x10));
    EXPECT_EQ(line.runFor(1000).size(), 5u);
}

TEST(Framing, NoFrameWithinTheBurstValidates) {
    // Whatever the alignment, no five bytes of the burst look like a request.
    for (size_t start = 0; start + 5 <= sim::SYNC_BURST.size(); ++start) {
        sim::Frame f{};
        for (size_t i = 0; i < 5; ++i) f[i] = sim::SYNC_BURST[start + i];
        EXPECT_FALSE(sim::hasValidCheck(f)) << "offset " << start;
    }
}
