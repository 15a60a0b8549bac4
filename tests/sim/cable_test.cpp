// The controller on a cable: silent to modem strings, "ATA" to a RING,
// data mode after CONNECT, and the same handshake again when it was lost.
#include <gtest/gtest.h>

#include "sim_line.h"

using namespace simtest;

// The default line shows CTS and DSR but no carrier at time 0; once the cable is detached at time
// 10, lines(10) reports no line at all.
TEST(Cable, LinesShowCtsAndDsrButNoCarrier) {
    Line line;
    EXPECT_EQ(line.eq.lines(0), sim::LINE_CTS | sim::LINE_DSR);
    line.eq.setAttached(false, 10);
    EXPECT_EQ(line.eq.lines(10), 0u);
}

TEST(Cable, ModemProbeHearsSilence) {
    Line line;
    // A full modem setup string gets no reply: nextEvent gives NEVER and three seconds of running
    // return no bytes.
    line.send(std::string("ATQ0V1E0L2M1&H0&I0&K0&M0S0=0\r\n"));
    EXPECT_EQ(line.eq.nextEvent(line.now), sim::NEVER);
    EXPECT_TRUE(line.runFor(3000).empty());
}

TEST(Cable, RingIsAnsweredWithAtaAfterTheAtaDelay) {
    sim::EquipmentConfig config = quietCable();
    config.timing.ataDelayMs = 250;
    Line line(config);
    line.readAt(100);
    line.send(std::string("\r\nRING\r\n"));
    // The RING arrives at time 100, so the answer falls due at 100 + 250 = 350: nothing can be
    // read at 349, exactly "ATA\r" arrives at 350, and the port then waits for CONNECT.
    EXPECT_EQ(line.eq.nextEvent(100), 350u);
    EXPECT_TRUE(line.readAt(349).empty());
    EXPECT_EQ(textOf(line.readAt(350)), "ATA\r");
    EXPECT_EQ(line.eq.port().state(), sim::ControllerPort::State::AwaitConnect);
}

TEST(Cable, PacketsBeforeConnectAreIgnored) {
    Line line;
    line.send(std::string("\r\nRING\r\n"));
    line.runFor(1000);
    // The ATA has gone out but the port still waits for CONNECT, so a register read gets no reply
    // until the CONNECT line arrives; after it the reply has five bytes.
    EXPECT_TRUE(line.exchange(sim::readRegisterRequest(1)).empty());
    line.send(std::string("\r\nCONNECT 38000\r\n"));
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(1)).size(), 5u);
}

TEST(Cable, ControllerThatStoppedAnsweringComesBackWhenRungAgain) {
    Line line;
    line.connectCable();
    // After stopAnswering the link is down and requests go unanswered until connectCable is called
    // again.
    line.eq.stopAnswering(line.now);
    EXPECT_FALSE(line.eq.linkUp());
    EXPECT_TRUE(line.exchange(sim::readRegisterRequest(1)).empty());
    line.connectCable();
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(1)).size(), 5u);
}

TEST(Cable, RingWhileConnectedStartsTheHandshakeAgain) {
    // The terminal rings when it thinks the link is lost, even if the
    // controller still holds it.
    Line line;
    line.connectCable();
    line.send(std::string("\r\nRING\r\n"));
    // The link is still up, yet the RING is answered with "ATA\r" within 1.5 s, and replies come
    // again after the new CONNECT.
    EXPECT_EQ(textOf(line.runFor(1500)), "ATA\r");
    line.send(std::string("\r\nCONNECT 38000\r\n"));
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(1)).size(), 5u);
}

TEST(Cable, TranscriptHasBothDirectionsWithTimes) {
    Line line;
    line.readAt(40);
    line.send(std::string("\r\nRING\r\n"));
    line.runFor(1000);
    const auto& chunks = line.eq.transcript().chunks();
    ASSERT_EQ(chunks.size(), 2u);
    // With the default config the RING at 40 is answered at 240, 200 ms later, and each chunk
    // keeps its own time and direction.
    EXPECT_EQ(chunks[0].time, 40u);
    EXPECT_EQ(chunks[0].direction, sim::Direction::FromTerminal);
    EXPECT_EQ(textOf(chunks[0].bytes), "\r\nRING\r\n");
    EXPECT_EQ(chunks[1].time, 240u);
    EXPECT_EQ(chunks[1].direction, sim::Direction::ToTerminal);
    EXPECT_EQ(textOf(chunks[1].bytes), "ATA\r");
    EXPECT_EQ(line.eq.transcript().receivedText(), "\r\nRING\r\n");
    // formatChunk gives the time in seconds with three decimals, "<" for the direction to the
    // terminal, the bytes in hex, then the text with '.' for the carriage return.
    EXPECT_EQ(sim::formatChunk(chunks[1]), "0.240 < 41 54 41 0D  |ATA.|");
}

TEST(Cable, AnswerToTheRingCanBeSet) {
    // Tests of the terminal need a controller that says less than "ATA".
    Line line;
    // setCableAnswer replaces the bytes sent on a RING, and the port still moves to AwaitConnect.
    line.eq.port().setCableAnswer("TA\r");
    line.send(std::string("\r\nRING\r\n"));
    EXPECT_EQ(textOf(line.runFor(1000)), "TA\r");
    EXPECT_EQ(line.eq.port().state(), sim::ControllerPort::State::AwaitConnect);
}
