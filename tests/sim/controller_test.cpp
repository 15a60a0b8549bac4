// The controller's settings and the things it does by itself: identification,
// pin and text registers, draining and filling, the living default pool.
#include <gtest/gtest.h>

#include "controller.h"

namespace {

// The default config with lively cleared; the LivelyPool tests further down use the untouched
// default instead.
sim::ControllerConfig quiet() {
    sim::ControllerConfig c;
    c.lively = false;
    return c;
}

struct IdentCase {
    int model;
    int firmware;
    bool present;
    uint8_t expected;
};

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, ReplyByteThreeCarriesModelFirmwareAndPresence) {
    const IdentCase& c = GetParam();
    sim::ControllerConfig config = quiet();
    config.model = c.model;
    config.firmware = c.firmware;
    config.present = c.present;
    sim::Controller controller(config, 0);
    // Writing 0x2B00 to register 0 brings the identification reply, whose check must also hold.
    const auto reply = controller.answer(sim::writeRegisterRequest(0, 0x2B00), 0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[3], c.expected);
    EXPECT_TRUE(sim::hasValidCheck(*reply));
}

// The byte is the model shifted left by five plus the firmware: 6 << 5 = 0xC0, plus 20 gives 0xD4;
// an absent controller clears bit 7, giving 0x54.
INSTANTIATE_TEST_SUITE_P(Models, Identification,
                         ::testing::Values(IdentCase{4, 14, true, 0x8E}, IdentCase{5, 0, true, 0xA0},
                                           IdentCase{6, 20, true, 0xD4}, IdentCase{4, 31, true, 0x9F},
                                           // absent: bit 7 clear, so the model reads below 4
                                           IdentCase{4, 14, false, 0x0E}, IdentCase{6, 20, false, 0x54}));

TEST(Controller, IdentificationReplyUsesTheFirmwaresReplyForm) {
    // Firmware 0 and 14 reply with first byte 0x04, firmware 15 and 31 with 0xAE, so the reply
    // form changes between 14 and 15.
    for (const auto& [firmware, status] : {std::pair{0, 0x04}, {14, 0x04}, {15, 0xAE}, {31, 0xAE}}) {
        sim::ControllerConfig config = quiet();
        config.firmware = firmware;
        sim::Controller controller(config, 0);
        const auto reply = controller.answer(sim::writeRegisterRequest(0, 0x2B00), 0);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)[0], status) << "firmware " << firmware;
    }
}

TEST(Controller, PinRegisterHoldsHundredsLowAndLastTwoDigitsHigh) {
    // Hundreds go in the low byte and the last two digits in the high byte: 1234 gives low 12 =
    // 0x0C and high 34 = 0x22, so 0x220C; 5 gives 0x0500.
    for (const auto& [pin, reg] : {std::pair{1234, 0x220C}, {5926, 0x1A3B}, {5, 0x0500}, {9999, 0x6363}, {0, 0}}) {
        sim::ControllerConfig config = quiet();
        config.pin = pin;
        sim::Controller controller(config, 0);
        EXPECT_EQ(controller.reg(sim::REG_PIN), reg) << pin;
        EXPECT_EQ(controller.pin(), pin);
    }
}

TEST(Controller, TextBlocksTwoCharactersPerRegisterFirstInLowByte) {
    sim::Controller controller(quiet(), 0);
    controller.setName("Pool");
    // The name block starts at 0x9E and holds four registers, eight characters; a shorter name is
    // padded with blanks.
    EXPECT_EQ(controller.reg(0x9E), 'P' | 'o' << 8);
    EXPECT_EQ(controller.reg(0x9F), 'o' | 'l' << 8);
    EXPECT_EQ(controller.reg(0xA0), 0x2020);  // padded with blanks
    EXPECT_EQ(controller.reg(0xA1), 0x2020);

    controller.setName("Hallenbad Nord");  // longer than the block
    EXPECT_EQ(controller.text(sim::TextBlock::DeviceName), "Hallenba");
    // Comparing with a fresh controller checks that the cut name left 0xA2 at what a new
    // controller holds there.
    EXPECT_EQ(controller.reg(0xA2), sim::Controller(quiet(), 0).reg(0xA2)) << "spilled past the block";

    controller.setText(sim::TextBlock::AreaCode, "0049");
    controller.setText(sim::TextBlock::PhoneNumber, "123456789012");
    // "0049" fills 0x92 and 0x93 while 0x97 stays blank; the twelve phone digits end at 0x9D with
    // "12", next to the name at 0x9E.
    EXPECT_EQ(controller.reg(0x92), '0' | '0' << 8);
    EXPECT_EQ(controller.reg(0x97), 0x2020);
    EXPECT_EQ(controller.reg(0x9D), '1' | '2' << 8);
    EXPECT_EQ(controller.text(sim::TextBlock::PhoneNumber), "123456789012");
}

TEST(Controller, DefaultNameIsOneTheNameEditorCanProduce) {
    // The editor offers space, A to Z and the three umlaut places [ \ ].
    const std::string name = sim::ControllerConfig{}.name;
    ASSERT_FALSE(name.empty());
    for (const char c : name) EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= ']')) << c;
}

TEST(Controller, WrittenTextRegistersReadBackAsText) {
    sim::Controller controller(quiet(), 0);
    // Text written through the protocol also reads back through text(), with the low byte as the
    // first character.
    controller.answer(sim::writeRegisterRequest(0x9E, 'A' | 'B' << 8), 0);
    EXPECT_EQ(controller.text(sim::TextBlock::DeviceName).substr(0, 2), "AB");
}

TEST(Controller, DrainingCountsRegister38DownAndStops) {
    sim::Controller controller(quiet(), 0);
    controller.answer(sim::writeRegisterRequest(sim::REG_REMAINING, 120), 0);
    // Command 0x1800 starts draining, and the count drops one per whole second since the command:
    // 120 at 999 ms, 119 at 1000, 60 at 60000.
    controller.command(0x1800, 0);
    EXPECT_TRUE(controller.draining());
    controller.update(999);
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 120);
    controller.update(1000);
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 119);
    controller.update(60000);
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 60);
    // Stopping sets the remaining count to 0 at once.
    controller.command(0x1500, 60000);  // stop
    EXPECT_FALSE(controller.draining());
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 0);
}

TEST(Controller, DrainingEndsByItselfAndARewriteRestartsTheCount) {
    sim::Controller controller(quiet(), 0);
    controller.answer(sim::writeRegisterRequest(sim::REG_REMAINING, 10), 0);
    controller.command(0x1800, 0);
    // A rewrite while draining restarts the count at its own time: 5000 + 30 s = 35000, so 34999
    // still shows 1, and reaching 0 ends draining.
    controller.answer(sim::writeRegisterRequest(sim::REG_REMAINING, 30), 5000);
    controller.update(34999);
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 1);
    controller.update(35000);
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 0);
    EXPECT_FALSE(controller.draining());
}

TEST(Controller, FillingOpensTheRefillValveUntilTheTimeIsUp) {
    sim::Controller controller(quiet(), 0);
    controller.answer(sim::writeRegisterRequest(sim::REG_REMAINING, 60), 0);
    // 0x3A00 comes before 0x1B01 starts filling; bit 0x1000 of REG_MODES is set while filling and
    // cleared when the 60 s are up.
    controller.command(0x3A00, 0);
    controller.command(0x1B01, 0);
    EXPECT_TRUE(controller.filling());
    EXPECT_TRUE(controller.reg(sim::REG_MODES) & 0x1000);
    controller.update(60000);
    EXPECT_FALSE(controller.filling());
    EXPECT_FALSE(controller.reg(sim::REG_MODES) & 0x1000);

    controller.answer(sim::writeRegisterRequest(sim::REG_REMAINING, 60), 70000);
    controller.command(0x1B01, 70000);
    // 0x1B00 ends filling early, clears the remaining count and clears the 0x1000 bit.
    controller.command(0x1B00, 71000);  // stopped by the terminal
    EXPECT_FALSE(controller.filling());
    EXPECT_EQ(controller.reg(sim::REG_REMAINING), 0);
    EXPECT_FALSE(controller.reg(sim::REG_MODES) & 0x1000);
}

// The default pool: programs daily 08:00-12:00 and 14:00-20:00, clock at
// Wednesday 10:00.
TEST(LivelyPool, FilterFollowsItsProgramsAndMode) {
    // Bit 0x0100 of REG_MODES means the filter runs, and bits 8 to 11 of REG_STATES hold its
    // state: 14 under a program, 0 between programs, 2 in Hand Ein.
    sim::Controller controller({}, 0);
    auto running = [&] { return (controller.reg(sim::REG_MODES) & 0x0100) != 0; };
    auto state = [&] { return (controller.reg(sim::REG_STATES) >> 8) & 0x0F; };
    constexpr uint64_t HOUR = 3600 * 1000;

    controller.update(0);
    EXPECT_TRUE(running());
    EXPECT_EQ(state(), 14);
    EXPECT_NE(controller.reg(sim::REG_MOTOR_CURRENT), 0);

    controller.update(2 * HOUR);  // 12:00, between the programs
    EXPECT_FALSE(running());
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(controller.reg(sim::REG_MOTOR_CURRENT), 0);

    controller.command(0x0402, 2 * HOUR);  // Hand Ein
    controller.update(2 * HOUR);
    EXPECT_TRUE(running());
    EXPECT_EQ(state(), 2);

    controller.command(0x0401, 4 * HOUR + 1);  // Aus, in the middle of a program
    // At 14:00 plus 1 ms, inside the second program, Aus still keeps the filter off.
    controller.update(4 * HOUR + 1);
    EXPECT_FALSE(running());
}

TEST(LivelyPool, TemperaturesDriftWithinAFewDegrees) {
    sim::Controller controller({}, 0);
    int lowest = 10000, highest = -10000;
    // Samples the bath register as signed 16 bits every 30 s for an hour; it must stay within 250
    // to 280 and must change.
    for (uint64_t t = 0; t < 3600 * 1000; t += 30 * 1000) {
        controller.update(t);
        const int bath = static_cast<int16_t>(controller.reg(sim::REG_BATH_TEMP));
        lowest = std::min(lowest, bath);
        highest = std::max(highest, bath);
    }
    EXPECT_GE(lowest, 250);
    EXPECT_LE(highest, 280);
    EXPECT_GT(highest, lowest) << "the bath never moved";
}

TEST(LivelyPool, RegistersSetDirectlyStayAsSet) {
    sim::Controller controller({}, 0);
    // Values set by setRegister survive ten minutes of updates, even where the program would run
    // the pump.
    controller.setRegister(sim::REG_BATH_TEMP, 123);
    controller.setRegister(sim::REG_MODES, 0x0000);  // pump not running, whatever the program says
    controller.update(10 * 60 * 1000);
    EXPECT_EQ(controller.reg(sim::REG_BATH_TEMP), 123);
    EXPECT_EQ(controller.reg(sim::REG_MODES), 0x0000);
}

}  // namespace
