// The Hayes modem in front of the controller: command answers, dialling,
// answering the controller's calls, the "+++" escape, hang-up and carrier.
#include <gtest/gtest.h>

#include "sim_line.h"

using namespace simtest;

namespace {

// Modem result texts as the tests expect them, each framed by CR LF on both sides; CONNECT carries
// the rate 38400.
constexpr const char* OK = "\r\nOK\r\n";
constexpr const char* ERROR = "\r\nERROR\r\n";
constexpr const char* CONNECT = "\r\nCONNECT 38400\r\n";

// Dials and waits for CONNECT, as the terminal does.
void dialIn(Line& line) {
    line.send(std::string("ATX3DT0123456\r\n"));
    // A match at offset 2 means CONNECT follows directly after the leading CR LF, so no other
    // result came first within 99 s of test time; a failed ASSERT here ends only this helper.
    ASSERT_EQ(textOf(line.runFor(99000)).find("CONNECT"), 2u);
}

}  // namespace

// refused lists commands the modem is configured to answer with ERROR; sent is the raw input and
// answer the full text expected within 3 s.
struct CommandCase {
    const char* name;
    std::vector<std::string> refused;
    std::string sent;
    std::string answer;
};

class ModemCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ModemCommand, Answers) {
    const CommandCase& c = GetParam();
    sim::EquipmentConfig config = quietModem();
    config.modem.refused = c.refused;
    Line line(config);
    line.send(c.sent);
    EXPECT_EQ(textOf(line.runFor(3000)), c.answer);
    // No row may raise carrier, not even the hang-up or the junk input.
    EXPECT_FALSE(line.eq.lines(line.now) & sim::LINE_CARRIER);
}

// The rows show that a command ends at CR alone or CR LF, that no line end means no answer, that
// text not starting with AT is ignored, that bytes before AT are skipped, that refusal ignores
// case and matches only the listed command, and that two lines get two answers in order.
INSTANTIATE_TEST_SUITE_P(
    Lines, ModemCommand,
    ::testing::Values(
        CommandCase{"InitString", {}, "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0\r\n", OK},
        CommandCase{"Refused", {"ATQ0V1E0L2M1&H0&I0&K0&M0S0=0"}, "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0\r\n", ERROR},
        CommandCase{"OthersStillAccepted", {"ATQ0V1E0L2M1&H0&I0&K0&M0S0=0"}, "ATQ0V1E0L2M1&K0%C0\\N0S0=0\r\n", OK},
        CommandCase{"RefusedIgnoresCase", {"atz"}, "ATZ\r", ERROR},
        CommandCase{"OnlyCarriageReturn", {}, "AT\r", OK},
        CommandCase{"NoLineEndNoAnswer", {}, "ATZ", ""},
        CommandCase{"NotACommand", {}, "hello\r\n", ""},
        CommandCase{"JunkBeforeAt", {}, "+++ATZ\r\n", OK},
        CommandCase{"DtrSettingIsNoDial", {}, "AT&D2\r", OK},
        CommandCase{"HangUpWhenIdle", {}, "ATH0\r\n", OK},
        CommandCase{"TwoLines", {"AT&F"}, "AT&F\r\nATZ\r\n", std::string(ERROR) + OK}),
    [](const auto& info) { return std::string(info.param.name); });

// carrier tells whether both the carrier line and the link should be up once the outcome is out.
struct DialCase {
    const char* name;
    sim::DialOutcome outcome;
    std::string answer;
    bool carrier;
};

class Dialling : public ::testing::TestWithParam<DialCase> {};

TEST_P(Dialling, OutcomeAfterTheDialDelay) {
    const DialCase& c = GetParam();
    sim::EquipmentConfig config = quietModem();
    config.modem.dialOutcome = c.outcome;
    config.modem.dialDelayMs = 4000;
    Line line(config);
    line.send(std::string("ATX3DT0,123-45!6\r\n"));
    // The dial string keeps its comma, dash and exclamation mark as sent; the read at 3999 ms
    // checks nothing arrives before the 4000 ms dial delay ends.
    EXPECT_EQ(line.eq.modem().dialled(), "0,123-45!6");
    EXPECT_TRUE(line.readAt(3999).empty());
    EXPECT_EQ(textOf(line.runFor(99000)), c.answer);
    EXPECT_EQ((line.eq.lines(line.now) & sim::LINE_CARRIER) != 0, c.carrier);
    // linkUp follows the carrier in all three outcomes, and NoAnswer produces no text within the
    // 99 s window.
    EXPECT_EQ(line.eq.linkUp(), c.carrier);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Dialling,
                         ::testing::Values(DialCase{"Connect", sim::DialOutcome::Connect, CONNECT, true},
                                           DialCase{"Busy", sim::DialOutcome::Busy, "\r\nBUSY\r\n", false},
                                           DialCase{"NoAnswer", sim::DialOutcome::NoAnswer, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Modem, ConnectedLinePassesPacketsToTheController) {
    Line line(quietModem());
    dialIn(line);
    // After dialling in, packets pass through to the controller, and the PIN register comes back
    // in the same five-byte form as on the cable.
    line.eq.controller().setRegister(sim::REG_PIN, 0x220C);
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(sim::REG_PIN)), bytes({0xAE, 0xAE, 0x22, 0x0C, 0x63}));
}

TEST(Modem, KeyDuringDiallingBreaksItOff) {
    sim::EquipmentConfig config = quietModem();
    config.modem.dialOutcome = sim::DialOutcome::NoAnswer;
    Line line(config);
    line.send(std::string("ATX3DT123\r\n"));
    line.readAfter(99000);
    // Input arriving while the dial still waits aborts it with NO CARRIER, and the OK for ATZ
    // shows the modem is back in command mode.
    line.send(std::string("+++"));
    EXPECT_EQ(textOf(line.runFor(3000)), "\r\nNO CARRIER\r\n");
    line.send(std::string("ATZ\r\n"));
    EXPECT_EQ(textOf(line.runFor(100)), OK);
}

// escapes is the expected result: OK and the OnlineCommand state when true, silence and the Online
// state when false.
struct EscapeCase {
    const char* name;
    uint64_t silenceBefore;  // from the last data byte to the first '+'
    uint64_t byteAfter;      // a data byte this long after the last '+'; 0 = none
    bool escapes;
};

class Escape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, NeedsGuardTimeOnBothSides) {
    const EscapeCase& c = GetParam();
    Line line(quietModem());
    dialIn(line);
    // This data byte starts the silence that silenceBefore measures.
    line.send(Bytes{0x00});
    line.readAfter(c.silenceBefore);
    line.send(std::string("+++"));
    std::string said;
    if (c.byteAfter) {
        // Text read before the trailing data byte is kept, so an OK that came before that byte
        // still counts.
        said = textOf(line.readAfter(c.byteAfter));
        line.send(Bytes{0x00});
    }
    said += textOf(line.runFor(5000));
    EXPECT_EQ(said, c.escapes ? OK : "");
    EXPECT_EQ(line.eq.modem().state(), c.escapes ? sim::Modem::State::OnlineCommand : sim::Modem::State::Online);
    EXPECT_TRUE(line.eq.lines(line.now) & sim::LINE_CARRIER) << "the escape keeps the connection";
}

// The rows bracket a 1000 ms guard: 999 ms of silence before the '+++', or data 999 ms after it,
// defeats the escape, while 1000 ms on either side is enough.
INSTANTIATE_TEST_SUITE_P(GuardTimes, Escape,
                         ::testing::Values(EscapeCase{"Guarded", 1000, 0, true},
                                           EscapeCase{"TerminalsThreeSeconds", 3000, 0, true},
                                           EscapeCase{"TooSoonAfterData", 999, 0, false},
                                           EscapeCase{"DataTooSoonAfter", 1000, 999, false},
                                           EscapeCase{"DataAfterTheGuard", 1000, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Modem, HangUpAfterEscapeDropsCarrierAndLink) {
    Line line(quietModem());
    dialIn(line);
    line.readAfter(3000);
    line.send(std::string("+++"));
    EXPECT_EQ(textOf(line.runFor(3000)), OK);
    EXPECT_TRUE(line.eq.lines(line.now) & sim::LINE_CARRIER);
    line.send(std::string("ATH0\r\n"));
    EXPECT_EQ(textOf(line.runFor(100)), OK);
    EXPECT_FALSE(line.eq.lines(line.now) & sim::LINE_CARRIER);
    EXPECT_FALSE(line.eq.linkUp());
    // After ATH0 only CTS and DSR stay set: the carrier is gone and the link is down.
    EXPECT_EQ(line.eq.lines(line.now), sim::LINE_CTS | sim::LINE_DSR);
}

TEST(Modem, ControllerRepliesAreLostInOnlineCommandMode) {
    sim::EquipmentConfig config = quietModem();
    config.timing.replyDelayMs = 50;
    Line line(config);
    dialIn(line);
    line.send(burst());
    line.send(sim::readRegisterRequest(1));
    // Carrier drops 10 ms after the request while the reply is due at 50 ms; the expected output
    // holds only NO CARRIER, so the controller's reply must not reach the terminal.
    line.eq.dropCarrier(line.now + 10);
    EXPECT_EQ(textOf(line.runFor(1000)), "\r\nNO CARRIER\r\n");
}

TEST(Modem, DroppedLineSaysNoCarrierAndClearsTheCarrierLine) {
    Line line(quietModem());
    dialIn(line);
    line.eq.dropCarrier(line.now);
    EXPECT_EQ(textOf(line.runFor(100)), "\r\nNO CARRIER\r\n");
    // Only CTS and DSR remain after the drop, and a later request gets no reply.
    EXPECT_EQ(line.eq.lines(line.now), sim::LINE_CTS | sim::LINE_DSR);
    EXPECT_TRUE(line.exchange(sim::readRegisterRequest(1)).empty());
}

TEST(Modem, ControllersCallRingsUntilAnswered) {
    sim::EquipmentConfig config = quietModem();
    config.modem.ringIntervalMs = 5000;
    config.modem.answerDelayMs = 1500;
    Line line(config);
    // callNow returns true when the call starts, and the first RING text is out at 0 ms.
    ASSERT_TRUE(line.eq.callNow(0));
    EXPECT_EQ(textOf(line.readAt(0)), "\r\nRING\r\n");
    EXPECT_TRUE(line.eq.lines(999) & sim::LINE_RING);
    // The RING line is held for 1000 ms: nextEvent at 999 points to 1000, when it clears, and the
    // next RING text follows the 5000 ms ring interval.
    EXPECT_EQ(line.eq.nextEvent(999), 1000u) << "the RING line goes off";
    EXPECT_FALSE(line.eq.lines(1000) & sim::LINE_RING);
    EXPECT_EQ(textOf(line.readAt(5000)), "\r\nRING\r\n");

    // ATA sent at 5000 ms connects after answerDelayMs, at 5000 + 1500 = 6500 and not a
    // millisecond earlier.
    line.send(std::string("ATA\r\n"));
    EXPECT_TRUE(line.readAt(6499).empty());
    EXPECT_EQ(textOf(line.readAt(6500)), CONNECT);
    EXPECT_TRUE(line.eq.linkUp());
    // No further RING comes in the next 20 s, and the line then carries controller packets.
    EXPECT_TRUE(line.runFor(20000).empty()) << "no more rings once answered";
    EXPECT_EQ(line.exchange(sim::readRegisterRequest(1)).size(), 5u);
}

TEST(Modem, AtaWithOnlyCarriageReturnAlsoAnswers) {
    Line line(quietModem());
    line.eq.callNow(0);
    line.readAt(0);
    line.send(std::string("ATA\r"));
    EXPECT_EQ(textOf(line.runFor(5000)), CONNECT);
}

TEST(Modem, AtaWithoutACallerFindsNoCarrier) {
    Line line(quietModem());
    line.send(std::string("ATA\r\n"));
    // With no incoming call, ATA reports NO CARRIER within 5 s and the link stays down.
    EXPECT_EQ(textOf(line.runFor(5000)), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(line.eq.linkUp());
}

TEST(Modem, UnansweredCallGivesUpAfterMaxRings) {
    sim::EquipmentConfig config = quietModem();
    config.modem.maxRings = 3;
    config.modem.ringIntervalMs = 4000;
    Line line(config);
    line.eq.callNow(0);
    // With maxRings 3 and 4000 ms between rings, exactly three RINGs come within 60 s, and
    // afterwards the modem is idle again.
    EXPECT_EQ(textOf(line.runFor(60000)), "\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n");
    EXPECT_TRUE(line.eq.modem().idle());
}

TEST(Modem, PeriodicCallsComeEveryIntervalAfterTheLastCallEnded) {
    sim::EquipmentConfig config = quietModem();
    config.callIntervalMs = 60000;
    Line line(config);
    // The first call is counted from start, so nextEvent(0) already returns 60000.
    EXPECT_EQ(line.eq.nextEvent(0), 60000u) << "a virtual clock can jump straight to the call";
    EXPECT_TRUE(line.readAt(59999).empty());
    EXPECT_EQ(textOf(line.readAt(60000)), "\r\nRING\r\n");

    // Taken, used and hung up as the terminal does in server mode.
    line.send(std::string("ATA\r\n"));
    // ATA, then 5 s for CONNECT, 3 s of silence as the guard before '+++', 3 s for its OK, then
    // ATH0.
    line.runFor(5000);
    line.readAfter(3000);
    line.send(std::string("+++"));
    line.runFor(3000);
    line.send(std::string("ATH0\r\n"));
    line.runFor(10);
    // ATH0 went out just before runFor(10) moved the clock, so the hang-up time is now minus 10;
    // the next call is due 60000 ms after that, not after the first call.
    const uint64_t hungUp = line.now - 10;
    EXPECT_EQ(line.eq.nextEvent(line.now), hungUp + 60000);
    EXPECT_EQ(textOf(line.readAt(hungUp + 60000)), "\r\nRING\r\n");
}

TEST(Modem, CallNowIsRefusedWhileBusy) {
    Line line(quietModem());
    dialIn(line);
    // While the dialled connection is up, callNow refuses to start a call and returns false.
    EXPECT_FALSE(line.eq.callNow(line.now));
}
