// The Filter branch against the simulated controller: every entry from the
// branch's menu, what it shows, what it writes (registers, commands, clock
// memory) and the tones; the motor current display; the main menu opening
// the branch after the reset prompt.
#include "link/packet.h"
#include "session/controller_status.h"
#include "settings/filter_menu.h"
#include "prompts/filter_prompts.h"
#include "program/main_loop.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "panel/display.h"
#include "panel/keyboard_state.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_RIGHT;
using virt::KEY_UP;

// The redraw command as it stands in the command register; commands() drops it so only the
// branch's own commands remain.
constexpr uint16_t REDRAWN = 0x2A00;
constexpr uint8_t KEY_SOUNDS = 0x08;
// Without this bit the Filter menu offers only the pump mode; fresh() sets it unless a case passes
// other settings.
constexpr uint8_t EXPERT = 0x04;
// Display-settings bit under which the program summary names the days in English, as SaSu for the
// weekend.
constexpr uint8_t ENGLISH = 0x40;

// Concatenates n copies into one entry, so runWithKeys delivers them as one burst: twenty Ups in
// one entry run the percentage up to its limit.
std::string times(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// The keys that open entry n of the Filter menu from its first entry.
std::vector<std::string> entry(int n) {
    std::vector<std::string> keys(static_cast<size_t>(n), KEY_DOWN);
    keys.push_back(KEY_ENTER);
    return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FilterMenuTest : public WidgetTest {
protected:
    void fresh(int firmware = 20, uint8_t settings = KEY_SOUNDS | EXPERT) {
        connectTo(sim::MODEL_VELMORA, firmware);
        settingsMemory.displaySettings = settings;
        settingsMemory.settingsBytes[0] = 100;  // motor-current factor
    }
    // The branch with the keys, left with a final Esc in its menu.
    void filterMenu(const std::vector<std::string>& keys) {
        // The tests read -1 from runWithKeys as the branch having returned by itself; the added
        // Esc leaves the Filter menu after the case's keys.
        EXPECT_EQ(runWithKeys(keys + std::vector<std::string>{KEY_ESC}, [] { runFilterMenu(); }), -1);
    }
    // Command-register values other than the redraw command, in order.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        for (uint16_t v : controller().commands())
            if (v != REDRAWN) c.push_back(v);
        return c;
    }
    // Registers written directly (not the command register), in order.
    std::vector<std::pair<uint8_t, uint16_t>> registerWrites() {
        std::vector<std::pair<uint8_t, uint16_t>> w;
        // Register 0 is the command register; its writes, redraws included, are left to
        // commands().
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == sim::WRITE_REGISTER && r.frame[1] != 0)
                w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
    // Clock-memory writes as address and byte, in order.
    std::vector<std::pair<uint8_t, uint8_t>> clockWrites() {
        std::vector<std::pair<uint8_t, uint8_t>> w;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == sim::WRITE_CLOCK) w.push_back({r.frame[1], r.frame[3]});
        return w;
    }
    // Record r takes five clock bytes from 14 + 5r (P1 at 14..18, P3 at 24..28, P9 at 54..58):
    // days, start hours, start minutes, end hours, end minutes. The terminal's copy in
    // switchingTimes is set alike, so both sides start from the same program.
    void setProgram(int record, const FilterProgram& p) {
        for (int i = 0; i < 5; ++i) {
            const auto address = static_cast<uint8_t>(14 + 5 * record + i);
            controller().setClockByte(address, p[static_cast<size_t>(i)], virt::now());
            settingsMemory.switchingTimes[static_cast<size_t>(record)][static_cast<size_t>(i)] = p[static_cast<size_t>(i)];
        }
    }
    FilterProgram programInController(int record) {
        FilterProgram p{};
        for (int i = 0; i < 5; ++i)
            p[static_cast<size_t>(i)] = controller().clockByte(static_cast<uint8_t>(14 + 5 * record + i), virt::now());
        return p;
    }
    // Counts every time the tone was played, repeats included.
    static long played(const std::string& tone) { return std::count(toneLog.played.begin(), toneLog.played.end(), tone); }
};

std::vector<uint8_t> frame(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    // The last byte XORs the four with 0x4D: for 0, 4, 0x99, 0x66 it runs 0x04, 0x9D, 0xFB and
    // ends at 0xB6.
    return {a, b, c, d, static_cast<uint8_t>(a ^ b ^ c ^ d ^ 0x4D)};
}

// Enter opens the pump mode, shown as *Auto, Down picks Aus and Enter sends it. The transcript
// holds every byte the controller received from the terminal, in order, from the connection on.
TEST_F(FilterMenuTest, RoadOfATypicalRequestOnTheWire) {
    fresh(20, KEY_SOUNDS);
    filterMenu({KEY_ENTER, KEY_DOWN, KEY_ENTER});

    // Sync burst, the menu's redraw, register 4, the list's two redraws,
    // the pump mode Aus, the menu's redraw.
    std::vector<uint8_t> expected = {0xF2, 0xBD, 0xE2, 0xBC, 0xF4, 0xEE, 0xE4, 0xD7,
                                     0xF1, 0xB8, 0xE6, 0x0D, 0x3B, 0x8F, 0x4F, 0x1C};
    const std::vector<std::vector<uint8_t>> frames = {
        frame(2, 0, 0x2A, 0), frame(0, 4, 0x99, 0x66), frame(2, 0, 0x2A, 0),
        frame(2, 0, 0x2A, 0), frame(2, 0, 0x04, 0x01), frame(2, 0, 0x2A, 0),
    };
    for (const auto& f : frames) expected.insert(expected.end(), f.begin(), f.end());
    EXPECT_EQ(rig->equipment.transcript().received(), expected);
    EXPECT_EQ(frame(0, 4, 0x99, 0x66).back(), 0xB6);
    // 2 ^ 0 ^ 0x04 ^ 0x01 = 0x07, and 0x07 ^ 0x4D = 0x4A.
    EXPECT_EQ(frame(2, 0, 0x04, 0x01).back(), 0x4A);

    EXPECT_TRUE(everShown("MODUS FILTERPUMP"));
    EXPECT_TRUE(everShown("*Auto"));
    EXPECT_EQ(tonesBut("click"), (std::vector<std::string>{"confirm", "changed", "leave"}));
    EXPECT_EQ(controller().reg(4) & 0x03, 1) << "the controller keeps the mode";
}

// The mode goes out as command 0x04nn, nn being 0 for Auto, 1 for Aus, 2 for Hand Ein; Up from
// Auto reaches Hand Ein and Down from Hand Ein wraps to Auto. Enter sends the command even for the
// stored mode, with confirm instead of changed, while Esc sends nothing. The mark shows the mode
// found in the two low bits of register 4.
TEST_F(FilterMenuTest, PumpMode) {
    struct Case {
        const char* name;
        uint16_t reg4;
        std::vector<std::string> keys;  // in the list
        std::string marked;             // the stored mode with its mark
        std::vector<uint16_t> commands;
        const char* tone;
    };
    const std::vector<Case> cases = {
        {"Auto to Hand Ein", 0x0000, {KEY_UP, KEY_ENTER}, "*Auto", {0x0402}, "changed"},
        {"Hand Ein to Auto by wrapping", 0x0002, {KEY_DOWN, KEY_ENTER}, "*Hand Ein", {0x0400}, "changed"},
        {"unchanged: sent all the same", 0x0001, {KEY_ENTER}, "*Aus", {0x0401}, "confirm"},
        {"Esc sends nothing", 0x0001, {KEY_DOWN, KEY_ESC}, "*Aus", {}, "discard"},
        {"other bits of register 4 stay", 0x00F1, {KEY_UP, KEY_ENTER}, "*Aus", {0x0400}, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(4, c.reg4);
        filterMenu(entry(0) + c.keys);
        EXPECT_TRUE(everShown(c.marked));
        EXPECT_EQ(commands(), c.commands);
        // Index 1, since the Filter menu's Enter plays the first tone.
        EXPECT_EQ(tonesBut("click")[1], c.tone);
        if (!c.commands.empty()) {
            // Only the two low bits follow the command: 0x00F1 with 0x0400 becomes 0x00F0.
            EXPECT_EQ(controller().reg(4), (c.reg4 & ~0x03) | (c.commands[0] & 0x03));
        }
    }
}

// Two Downs and Enter still open the pump mode, the only entry offered, and the program times
// never appear.
TEST_F(FilterMenuTest, SimpleModeOffersOnlyThePumpMode) {
    fresh(20, KEY_SOUNDS);
    filterMenu({KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC});
    EXPECT_TRUE(everShown("MODUS FILTERPUMP"));
    EXPECT_FALSE(everShown("Filterzeiten"));
}

// Raw register values with the motor-current factor from settings byte 0. The rows pin the display
// rather than a formula: raws under 256 show 0.0A, a factor of 0 still shows 0.3A for 0x2400, and
// the display stops at 14.8A whatever the factor.
TEST_F(FilterMenuTest, ShowMotorCurrent) {
    struct Case {
        uint16_t raw;
        uint8_t factor;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {0, 100, " 0.0A"},       {255, 100, " 0.0A"},     {256, 100, " 0.3A"},     {0x1800, 100, " 1.7A"},
        {8191, 100, " 2.1A"},    {8191, 200, " 3.9A"},    {8192, 100, " 2.1A"},    {0x2400, 100, " 2.4A"},
        {0x2400, 50, " 1.3A"},   {0x2400, 0, " 0.3A"},    {0xFFFF, 100, "14.8A"},  {0xFFFF, 255, "14.8A"},
        {0x3000, 250, " 7.3A"},  {0x8000, 200, "14.8A"},  {0x8000, 195, "14.7A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.raw) + " factor " + std::to_string(c.factor));
        fresh();
        settingsMemory.settingsBytes[0] = c.factor;
        runWithKeys({}, [&] {
            clearLcd();
            showMotorCurrent(c.raw);
        });
        EXPECT_EQ(displayLine(1), c.shown + "           ");
    }
}

// Register 25 holds the trip threshold: 256 counts as not adjusted and shows a notice with the
// alarm tone, 257 already shows as a threshold of 0.3A. Viewing alone must send no register write
// and no command.
TEST_F(FilterMenuTest, MotorProtectionView) {
    struct Case {
        const char* name;
        int firmware;
        uint16_t reg25;
        std::string line1, line2;
        bool alarm;
    };
    const std::vector<Case> cases = {
        {"256 is not adjusted", 20, 256, "Motorschutz ist ", "nicht justiert! ", true},
        {"257 is a threshold", 14, 257, "Auslösestr  0.3A", "OK              ", false},
        {"firmware 14: the percentage cannot be changed", 14, 0x2400, "Auslösestr  2.4A", "OK              ", false},
        {"firmware 15: it can", 15, 0x2400, "Auslösestr  2.4A", "OK              ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.firmware);
        controller().setRegister(25, c.reg25);
        // Enter ends the notice and "OK", or chooses "OK" in the list.
        runWithKeys(entry(2) + std::vector<std::string>{KEY_ENTER, KEY_ESC}, [&] {
            runFilterMenu();
        });
        EXPECT_TRUE(everShown(c.line1));
        EXPECT_TRUE(everShown(c.line2));
        EXPECT_EQ(played("alarm"), c.alarm ? 1 : 0);
        EXPECT_TRUE(registerWrites().empty());
        EXPECT_TRUE(commands().empty());
    }
}

TEST_F(FilterMenuTest, ThresholdPercentage) {
    struct Case {
        const char* name;
        // Only register 139's low byte is the stored percentage: 0x1482 starts at 130, while
        // 0x1400, with 0 there, starts at -15 and on Enter writes 8050 as a change.
        uint16_t reg139;
        std::vector<std::string> keys;  // after "ändern"
        std::string line2;              // shown last before Enter or Esc
        uint16_t threshold;             // register 25 afterwards
        std::vector<uint16_t> commands;
        const char* tone;
    };
    // Register 25 = 9216 at 130 %: 70 per percent.
    const std::vector<Case> cases = {
        {"130 is +00; unchanged writes nothing", 0x0082, {KEY_ENTER}, "dern +00%= 2.3A ", 0x2400, {}, "confirm"},
        {"sticks at 145", 0x0082, {times(KEY_UP, 20), KEY_ENTER}, "dern +15%= 2.6A ", 10150, {0x3791}, "changed"},
        {"sticks at 115", 0x0082, {times(KEY_DOWN, 20), KEY_ENTER}, "dern -15%= 2.1A ", 8050, {0x3773}, "changed"},
        {"one step down", 0x0082, {KEY_DOWN, KEY_ENTER}, "dern -01%= 2.3A ", 9030, {0x3781}, "changed"},
        {"away and back: nothing written", 0x0082, {KEY_UP, KEY_DOWN, KEY_ENTER}, "dern +00%= 2.3A ", 0x2400, {},
         "confirm"},
        {"Esc after a change writes nothing", 0x0082, {KEY_UP, KEY_ESC}, "dern +01%= 2.3A ", 0x2400, {}, "discard"},
        {"Esc unchanged", 0x0082, {KEY_ESC}, "dern +00%= 2.3A ", 0x2400, {}, "leave"},
        {"no stored percentage: scaled from 130", 0x1400, {KEY_ENTER}, "dern -15%= 2.1A ", 8050, {0x3773}, "changed"},
        {"the high byte is not the percentage", 0x1482, {KEY_UP, KEY_ENTER}, "dern +01%= 2.3A ", 9170, {0x3783},
         "changed"},
    };
    // The percentage is shown as its difference from 130 and held within 115..145, and command
    // 0x37nn carries it: 145 goes out as 0x3791, 115 as 0x3773. The threshold written is 70 times
    // the percentage: 145 gives 10150, 129 gives 9030. A value moved away and back counts as
    // unchanged, writes nothing and plays confirm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(25, 0x2400);
        controller().setRegister(139, c.reg139);
        // Entry 2 opens the motor protection; Down and Enter choose its second item, the
        // adjustment.
        filterMenu(entry(2) + std::vector<std::string>{KEY_DOWN, KEY_ENTER} + c.keys);
        EXPECT_TRUE(everShown("Auslösestrom än-"));
        EXPECT_TRUE(everShown(c.line2));
        EXPECT_EQ(controller().reg(25), c.threshold);
        EXPECT_EQ(commands(), c.commands);
        const auto writes = registerWrites();
        if (c.commands.empty()) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0], (std::pair<uint8_t, uint16_t>{25, c.threshold}));
            // Register 25 first, then the percentage command.
            size_t writeAt = 0, commandAt = 0;
            const auto& requests = controller().requests();
            // Keeps the last position of each request; a write of register 25 must come before the
            // 0x37 command.
            for (size_t i = 0; i < requests.size(); ++i) {
                if (requests[i].frame[0] != sim::WRITE_REGISTER) continue;
                if (requests[i].frame[1] == 25) writeAt = i;
                if (requests[i].frame[1] == 0 && requests[i].frame[2] == 0x37) commandAt = i;
            }
            EXPECT_LT(writeAt, commandAt);
            EXPECT_EQ(controller().reg(139) & 0xFF, c.commands[0] & 0xFF) << "the controller keeps the percentage";
        }
        // Filter menu confirm, list confirm, then the adjustment's tone.
        const std::vector<std::string> tones = tonesBut("click");
        ASSERT_EQ(tones.size(), 4u);
        EXPECT_EQ(tones[2], c.tone);
    }
}

// Each case runs twice, with no steps and with two Ups, and compares the redraw counts, so each
// step has to add exactly one redraw command.
TEST_F(FilterMenuTest, RedrawCommandFollowsEveryRedrawOfTheValueOrItem) {
    // Two steps redraw twice more than none.
    struct Case {
        const char* name;
        uint16_t reg3;
        std::vector<std::string> open;  // from the branch's first entry
    };
    const std::vector<Case> cases = {
        {"program list", 0x0000, entry(1)},
        {"threshold percentage", 0x0000, entry(2) + std::vector<std::string>{KEY_DOWN, KEY_ENTER}},
        {"motor-protection reset prompt", 0x2000, entry(2) + std::vector<std::string>{KEY_ENTER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long redraws[2] = {};
        for (int steps : {0, 2}) {
            fresh();
            controller().setRegister(3, c.reg3);
            // The status byte mirrors register 3's high byte (0x2000 >> 8 = 0x20), so the terminal
            // sees the same tripped protection as the controller holds.
            controllerStatus.statusFlags = static_cast<uint8_t>(c.reg3 >> 8);
            controller().setRegister(25, 0x2400);
            controller().setRegister(139, 0x0082);
            filterMenu(c.open + std::vector<std::string>(static_cast<size_t>(steps), KEY_UP) +
                       std::vector<std::string>{KEY_ESC});
            // steps / 2 puts the runs with 0 and 2 steps in slots 0 and 1.
            redraws[steps / 2] = commandsSent(REDRAWN);
        }
        EXPECT_EQ(redraws[1] - redraws[0], 2);
    }
}

// A tripped protection (0x2000 in register 3, 0x20 in the status byte) replaces the threshold view
// with the reset prompt: Enter ends its notice, Enter confirms, command 0x1200 goes out, and the
// simulated controller then clears 0x3000 in register 3.
TEST_F(FilterMenuTest, TrippedMotorProtectionOffersTheResetInstead) {
    fresh();
    controller().setRegister(3, 0x2000);
    controllerStatus.statusFlags = 0x20;
    filterMenu(entry(2) + std::vector<std::string>{KEY_ENTER, KEY_ENTER});
    EXPECT_TRUE(everShown("Motorschutz hat "));
    EXPECT_EQ(commands(), std::vector<uint16_t>{0x1200});
    EXPECT_EQ(controller().reg(3) & 0x3000, 0) << "the controller has reset it";
    EXPECT_FALSE(everShown("Auslösestr"));
}

// The day byte holds one bit per day, Monday at bit 0 to Sunday at bit 6: 0x15 is MoMiFr, 0x7F
// täglich, 0x60 SaSu, 0x40 So. Bit 7 (0x95) shows nie and hides the times, as an empty day byte
// does. The times show only when the end is after the start; otherwise both read --:--.
TEST_F(FilterMenuTest, ProgramSummary) {
    struct Case {
        const char* name;
        FilterProgram program;
        uint8_t settings;
        std::string line1, line2;
    };
    const std::vector<Case> cases = {
        {"no day", {0x00, 8, 0, 12, 0}, 0, "   nie          ", "--:-- ... --:-- "},
        {"never, days kept", {0x95, 8, 0, 12, 0}, 0, "   nie          ", "--:-- ... --:-- "},
        {"every day", {0x7F, 8, 0, 12, 0}, 0, "   täglich      ", "08:00 ... 12:00 "},
        {"some days", {0x15, 6, 30, 7, 45}, 0, "   MoMiFr       ", "06:30 ... 07:45 "},
        {"six days", {0x3F, 0, 0, 23, 59}, 0, "   MoDiMiDoFrSa ", "00:00 ... 23:59 "},
        {"weekend in English", {0x60, 9, 5, 10, 0}, ENGLISH, "   SaSu         ", "09:05 ... 10:00 "},
        {"start equals end", {0x7F, 8, 0, 8, 0}, 0, "   täglich      ", "--:-- ... --:-- "},
        {"end before start", {0x7F, 12, 0, 8, 0}, 0, "   täglich      ", "--:-- ... --:-- "},
        {"one minute", {0x40, 23, 58, 23, 59}, 0, "   So           ", "23:58 ... 23:59 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(20, c.settings);
        runWithKeys({}, [&] {
            clearLcd();
            moveLcd(0x45, 1);
            printText("XXXXXXXXXXX");  // what an earlier screen left on line 2
            showFilterProgram(c.program);
        });
        EXPECT_EQ(displayLine(1), c.line1);
        EXPECT_EQ(displayLine(2), c.line2);
    }
}

// The start is edited first, then the end, and the record is saved as five clock bytes in field
// order. An end not after the start is moved: with a start of 08:00 it becomes 09:00, with 23:30
// it becomes 23:59. A start of 23:59 is refused with the alarm tone and the entry returns to its
// hours, where Down makes 22. The end's hours cannot go below the start's: five Downs from 9 stop
// at 8.
TEST_F(FilterMenuTest, ProgramTimes) {
    struct Case {
        const char* name;
        FilterProgram before;
        std::vector<std::string> keys;  // from the program list's P1 on; the list is left with Esc after them
        FilterProgram after;
        bool written;
        long alarms;
        long leaves;  // the list's Esc, and the choice's when it is left
    };
    // Enter on P1, then Enter keeps its days in the choice that follows.
    const std::vector<std::string> open = {KEY_ENTER, KEY_ENTER};  // P1, "täglich"
    // One time confirmed: Enter on the hours, Right on the minutes.
    const std::vector<std::string> confirm = {KEY_ENTER, KEY_RIGHT};
    const std::vector<Case> cases = {
        {"08:00 to 08:00: the end moves to 09:00", {0x7F, 8, 0, 8, 0}, open + confirm + confirm, {0x7F, 8, 0, 9, 0},
         true, 0, 1},
        {"23:30 with an earlier end: 23:59", {0x7F, 23, 30, 12, 0}, open + confirm + confirm,
         {0x7F, 23, 30, 23, 59}, true, 0, 1},
        {"23:59 refused, then 22:59", {0x7F, 23, 59, 0, 0},
         open + confirm + std::vector<std::string>{KEY_DOWN, KEY_ENTER, KEY_ENTER} + confirm, {0x7F, 22, 59, 23, 59},
         true, 1, 1},
        {"a later end stays", {0x7F, 8, 0, 12, 0}, open + confirm + confirm, {0x7F, 8, 0, 12, 0}, true, 0, 1},
        {"end hours not below the start", {0x7F, 8, 0, 9, 0},
         open + confirm + std::vector<std::string>{times(KEY_DOWN, 5), KEY_ENTER, KEY_ENTER}, {0x7F, 8, 0, 8, 0}, true,
         0, 1},
        {"start changed", {0x7F, 8, 0, 12, 0},
         open + std::vector<std::string>{KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER} + confirm, {0x7F, 9, 1, 12, 0}, true, 0, 1},
        {"Esc at the start: back to the choice, nothing written", {0x7F, 8, 0, 12, 0},
         open + std::vector<std::string>{KEY_UP, KEY_ESC, KEY_ESC}, {0x7F, 8, 0, 12, 0}, false, 0, 2},
        {"Esc at the end: back to the start", {0x7F, 8, 0, 12, 0},
         open + confirm + std::vector<std::string>{KEY_ESC, KEY_UP, KEY_ENTER, KEY_ENTER} + confirm,
         {0x7F, 9, 0, 12, 0}, true, 0, 1},
        {"Esc in the choice", {0x15, 8, 0, 12, 0}, {KEY_ENTER, KEY_ESC}, {0x15, 8, 0, 12, 0}, false, 0, 2},
        {"days kept", {0x15, 8, 0, 12, 0}, open + confirm + confirm, {0x15, 8, 0, 12, 0}, true, 0, 1},
        {"an end of 23:60 confirmed unchanged stays", {0x7F, 22, 0, 23, 60}, open + confirm + confirm,
         {0x7F, 22, 0, 23, 60}, true, 0, 1},
        {"the end's minutes reach 60 at 23 hours", {0x7F, 8, 0, 23, 30},
         open + confirm + std::vector<std::string>{KEY_ENTER, times(KEY_UP, 40), KEY_ENTER}, {0x7F, 8, 0, 23, 60}, true,
         0, 1},
        {"the end's minutes stop at 59 at 22 hours", {0x7F, 8, 0, 22, 30},
         open + confirm + std::vector<std::string>{KEY_ENTER, times(KEY_UP, 40), KEY_ENTER}, {0x7F, 8, 0, 22, 59}, true,
         0, 1},
        {"the start's minutes stop at 59", {0x7F, 23, 30, 23, 60},
         open + std::vector<std::string>{KEY_ENTER, times(KEY_UP, 40), KEY_ENTER} + confirm, {0x7F, 23, 59, 23, 60},
         true, 0, 1},
        {"every day from some days", {0x15, 8, 0, 12, 0},
         std::vector<std::string>{KEY_ENTER, KEY_UP, KEY_ENTER} + confirm + confirm, {0x7F, 8, 0, 12, 0}, true, 0, 1},
    };
    // Minute 60 is reached only by the end at 23 hours; the start's minutes stop at 59 even at 23.
    // Esc on the start returns to the choice, whose own Esc leaves without a write and adds a
    // second leave tone; Esc on the end returns to the start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setProgram(0, c.before);
        EXPECT_EQ(runWithKeys(c.keys + std::vector<std::string>{KEY_ESC}, [] { editFilterPrograms(); }), -1);
        EXPECT_EQ(programInController(0), c.after);
        EXPECT_EQ(settingsMemory.switchingTimes[0], c.after);
        if (c.written) {
            std::vector<std::pair<uint8_t, uint8_t>> expected;
            for (int i = 0; i < 5; ++i) expected.push_back({static_cast<uint8_t>(14 + i), c.after[static_cast<size_t>(i)]});
            EXPECT_EQ(clockWrites(), expected) << "five bytes in field order";
            EXPECT_TRUE(everShown("Schaltzeit wird gesichert"));
        } else {
            EXPECT_TRUE(clockWrites().empty());
        }
        EXPECT_EQ(played("alarm"), c.alarms);
        // The time entry refuses the Info key while it runs and has to allow it again when it
        // ends.
        EXPECT_TRUE(keyboardState.infoAllowed) << "allowed again after the time entry";
        EXPECT_FALSE(keyboardState.rightIsEnter);
        EXPECT_EQ(played("leave"), c.leaves);
    }
}

TEST_F(FilterMenuTest, LinkLostDuringTheSaveStillStoresTheEditedProgram) {
    // Daily 08:00-12:00 edited to 14:00-21:00; the cable link drops at the
    // write of one of the record's bytes and is recovered.
    const FilterProgram before = {0x7F, 8, 0, 12, 0};
    const FilterProgram after = {0x7F, 14, 0, 21, 0};
    for (uint8_t dropAt = 14; dropAt <= 18; ++dropAt) {
        SCOPED_TRACE("link lost at address " + std::to_string(dropAt));
        fresh();
        setProgram(0, before);
        // The exact bytes of the clock write for this address, checksum included, so the listener
        // can pick it out among the terminal's chunks.
        const std::vector<uint8_t> dropped = frame(sim::WRITE_CLOCK, dropAt, 0x99, after[dropAt - 14u]);
        bool armed = false;
        rig->equipment.transcript().setListener([&](const sim::Chunk& chunk) {
            // Only the first match stops the equipment; armed stays set so no later chunk stops it
            // again.
            if (armed || chunk.direction != sim::Direction::FromTerminal || chunk.bytes != dropped) return;
            armed = true;
            rig->equipment.stopAnswering(chunk.time);
        });
        // P1, "täglich"; the start up to 14, the end moved to 15:00 and up
        // to 21; the list is left long after the recovery.
        const std::vector<std::string> keys = {KEY_ENTER, KEY_ENTER, times(KEY_UP, 6), KEY_ENTER, KEY_RIGHT,
                                               times(KEY_UP, 6), KEY_ENTER, KEY_RIGHT};
        // One key per thousand units of the virtual clock; the Esc at 120000 comes long after the
        // recovery.
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
        virt::keysAt(120000, KEY_ESC);
        EXPECT_EQ(run([] {
                      drawPanel(9);
                      editFilterPrograms();
                  }),
                  -1);

        // Without the drop the checks below would pass on an ordinary save.
        ASSERT_TRUE(armed);
        EXPECT_TRUE(everShown("Verbindung zum Gerät wiederherzustellen"));
        EXPECT_EQ(programInController(0), after);
        EXPECT_EQ(settingsMemory.switchingTimes[0], after);
        EXPECT_TRUE(everShown("14:00 ... 21:00"));
    }
}

TEST_F(FilterMenuTest, ProgramListStepsAndWraps) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // before Enter on the record
        int record;
    };
    const std::vector<Case> cases = {
        {"up to P3", {KEY_UP, KEY_UP}, 2},
        {"down from P1 wraps to P9", {KEY_DOWN}, 8},
        {"up from P9 wraps to P1", {KEY_DOWN, KEY_UP}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // An 08:00-08:00 record forces a change on confirming: the end becomes 09:00, the fourth
        // expected byte.
        setProgram(c.record, {0x7F, 8, 0, 8, 0});
        // Open it, keep "täglich", confirm both times.
        EXPECT_EQ(runWithKeys(c.keys + std::vector<std::string>{KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER,
                                                                KEY_ENTER, KEY_ESC},
                              [] { editFilterPrograms(); }),
                  -1);
        // 14 + 5 × record: P3 starts at 24, P9 at 54.
        const auto first = static_cast<uint8_t>(14 + 5 * c.record);
        const std::vector<std::pair<uint8_t, uint8_t>> expected = {
            {first, 0x7F}, {first + 1, 8}, {first + 2, 0}, {first + 3, 9}, {first + 4, 0}};
        EXPECT_EQ(clockWrites(), expected);
        // Appended, not "P" + string: GCC 12 sees a false overlap in that (-Wrestrict).
        std::string program = "P";
        program += std::to_string(c.record + 1) + " täglich";
        EXPECT_TRUE(everShown(program));
    }
}

// pick opens P1 and chooses Tage wählen. The picker walks Monday to Sunday: Up toggles the day
// under the cursor, Enter or Right moves on, Esc goes back a day, and at Monday leaves with
// discard after a change and leave otherwise. Each day passed plays stored; after Sunday one tone
// tells whether the days changed, then four Enters confirm the times. With no day left the times
// are skipped and the record is saved as 0x00. Two Ups in one entry toggle Monday off and on
// again.
TEST_F(FilterMenuTest, DayPicker) {
    struct Case {
        const char* name;
        FilterProgram before;
        std::vector<std::string> keys;  // from the program list's P1 on
        std::string shown;              // a picker line shown on the way
        FilterProgram after;
        bool written;
        std::vector<std::string> pickerTones;  // tones of the picker and after, without clicks
    };
    const std::vector<std::string> pick = {KEY_ENTER, KEY_DOWN, KEY_ENTER};  // P1, "Tage lassen" → "Tage wählen"
    const std::vector<std::string> confirmTimes = {KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER};
    const std::vector<Case> cases = {
        {"Enter through the week, Tuesday added", {0x01, 8, 0, 12, 0},
         pick + std::vector<std::string>{KEY_ENTER, KEY_UP, KEY_RIGHT, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER,
                                         KEY_ENTER} + confirmTimes,
         "MoDi----------", {0x03, 8, 0, 12, 0}, true,
         {"stored", "stored", "stored", "stored", "stored", "stored", "stored", "changed", "stored", "stored",
          "stored", "stored", "leave"}},
        {"Esc goes back a day; no day left is never", {0x01, 8, 0, 12, 0},
         pick + std::vector<std::string>{KEY_ENTER, KEY_ESC, KEY_UP, times(KEY_ENTER, 7)}, "--------------",
         {0x00, 8, 0, 12, 0}, true,
         {"stored", "leave", "stored", "stored", "stored", "stored", "stored", "stored", "stored", "changed", "leave"}},
        {"Esc at Monday abandons after a change", {0x01, 8, 0, 12, 0},
         pick + std::vector<std::string>{KEY_UP, KEY_ESC, KEY_ESC}, "--------------", {0x01, 8, 0, 12, 0}, false,
         {"discard", "leave", "leave"}},
        {"Esc at Monday abandons unchanged", {0x01, 8, 0, 12, 0}, pick + std::vector<std::string>{KEY_ESC, KEY_ESC},
         "Mo------------", {0x01, 8, 0, 12, 0}, false, {"leave", "leave"}},
        {"two steps at once toggle twice", {0x01, 8, 0, 12, 0},
         pick + std::vector<std::string>{KEY_UP + KEY_UP, times(KEY_ENTER, 7)} + confirmTimes, "Mo------------",
         {0x01, 8, 0, 12, 0}, true,
         {"stored", "stored", "stored", "stored", "stored", "stored", "stored", "stored", "stored", "stored",
          "stored", "leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setProgram(0, c.before);
        EXPECT_EQ(runWithKeys(c.keys + std::vector<std::string>{KEY_ESC}, [] { editFilterPrograms(); }), -1);
        EXPECT_TRUE(everShown("wann Filter ein?"));
        EXPECT_TRUE(everShown(c.shown));
        EXPECT_EQ(programInController(0), c.after);
        // Any save writes clock bytes; an abandoned picker writes none.
        EXPECT_EQ(clockWrites().empty(), !c.written);
        // The choice list's Enter comes first.
        std::vector<std::string> tones = tonesBut("click");
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones[0], "changed") << "Tage wählen differs from Tage lassen";
        tones.erase(tones.begin());
        EXPECT_EQ(tones, c.pickerTones);
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

// nie keeps the days and adds bit 7: 0x15 becomes 0x95.
TEST_F(FilterMenuTest, NeverKeepsTheDays) {
    fresh();
    setProgram(0, {0x15, 8, 0, 12, 0});
    // "nie" on P1 (Tage lassen → Tage wählen → nie).
    EXPECT_EQ(runWithKeys({KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC}, [] { editFilterPrograms(); }), -1);
    EXPECT_EQ(programInController(0), (FilterProgram{0x95, 8, 0, 12, 0}));
    EXPECT_TRUE(everShown("P1 nie"));

    // "Tage lassen" keeps it never; then picking days starts from Mo Mi Fr
    // and clears the never bit.
    const FilterProgram never = settingsMemory.switchingTimes[0];
    fresh();
    setProgram(0, never);
    EXPECT_EQ(runWithKeys({KEY_ENTER, KEY_UP, KEY_UP, KEY_ENTER,             // Tage lassen
                           KEY_ENTER, KEY_UP, KEY_ENTER, times(KEY_ENTER, 7),  // Tage wählen, days as they were
                           KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ESC},
                          [] { editFilterPrograms(); }),
              -1);
    const auto writes = clockWrites();
    // Two saves of five bytes each.
    ASSERT_EQ(writes.size(), 10u);
    EXPECT_EQ(writes[0], (std::pair<uint8_t, uint8_t>{14, 0x95})) << "Tage lassen on never stays never";
    EXPECT_TRUE(everShown("Mo--Mi--Fr----"));
    EXPECT_EQ(writes[5], (std::pair<uint8_t, uint8_t>{14, 0x15}));
    EXPECT_EQ(programInController(0), (FilterProgram{0x15, 8, 0, 12, 0}));
}

// The sub-menu's first entry is ExtEin, sent as 0x00nn, the second ExtAus, sent as 0x02nn; the
// mark shows the setting found in register 3. The rows pin how the controller applies them: ExtEin
// 0x0001 turns 0xC000 into 0xC001, ExtAus 0x0200 turns 0xC013 into 0xC003 and leaves the ExtEin
// bits alone.
TEST_F(FilterMenuTest, ExternalInputs) {
    struct Case {
        const char* name;
        uint16_t reg3;
        std::vector<std::string> keys;  // in the sub-menu
        std::string marked;
        std::vector<uint16_t> commands;
        uint16_t reg3After;
    };
    const std::vector<Case> cases = {
        {"ExtEin: Schalter offen", 0xC000, {KEY_ENTER, KEY_DOWN, KEY_ENTER}, "*Schalter zu", {0x0001}, 0xC001},
        {"ExtEin: Taster öffnet to Schalter zu", 0xC003, {KEY_ENTER, KEY_DOWN, KEY_ENTER}, "*Taster öffnet", {0x0000},
         0xC000},
        {"ExtAus: Taster öffnet", 0xC020, {KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, "*Taster schließt", {0x0230},
         0xC030},
        {"ExtAus: Schalter zu, ExtEin stays", 0xC013, {KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER}, "*Schalter offen",
         {0x0200}, 0xC003},
        {"ExtAus: Esc sends nothing", 0xC010, {KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ESC}, "*Schalter offen", {}, 0xC010},
        {"both, the sub-menu reopens on ExtAus", 0xC000,
         {KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ENTER, KEY_ENTER}, "*Taster öffnet", {0x0230, 0x0230}, 0xC030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(3, c.reg3);
        // The added Esc closes the sub-menu; filterMenu adds the one for the branch. In the last
        // row the sub-menu reopens on ExtAus and its list on the stored choice, so two more Enters
        // send 0x0230 again.
        filterMenu(entry(3) + c.keys + std::vector<std::string>{KEY_ESC});
        EXPECT_TRUE(everShown("EXTERNE EINGÄNGE"));
        EXPECT_TRUE(everShown(c.marked));
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(3), c.reg3After);
    }
}

// Command 0x26nn sets the protection with 0x20 and clears it with 0x00; only bit 0x20 of register
// 32 follows, so 0x00FF becomes 0x00DF. The mark shows the state before the change.
TEST_F(FilterMenuTest, ManualOnProtection) {
    struct Case {
        const char* name;
        uint16_t reg32;
        std::vector<std::string> keys;
        std::string marked;
        std::vector<uint16_t> commands;
        uint16_t reg32After;
    };
    const std::vector<Case> cases = {
        {"on", 0x0000, {KEY_DOWN, KEY_ENTER}, "*Nein", {0x2620}, 0x0020},
        {"off, other bits stay", 0x00FF, {KEY_DOWN, KEY_ENTER}, "*nach 8 Stunden", {0x2600}, 0x00DF},
        {"Esc", 0x0020, {KEY_DOWN, KEY_ESC}, "*nach 8 Stunden", {}, 0x0020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(32, c.reg32);
        filterMenu(entry(4) + c.keys);
        EXPECT_TRUE(everShown("HandEin-Schutz"));
        EXPECT_TRUE(everShown(c.marked));
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(32), c.reg32After);
    }
}

TEST_F(FilterMenuTest, ReopensOnTheEntryLastChosenAndShowsWhatWasSet) {
    fresh();
    // Handein-Schutz on; Enter again on the same entry shows it stored.
    filterMenu(entry(4) + std::vector<std::string>{KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x2620, 0x2620}));
    EXPECT_TRUE(everShown("*nach 8 Stunden"));
}

// This file's own count, set by a captureless hook.
int infoScreens = 0;

// No row ends with an Esc for the Filter menu: each must return by itself, after its own Escs or
// after a hotkey, which leaves hotkeyPending set. A hotkey in the day picker, the time entry or
// the percentage unwinds the whole branch with nothing written. Firmware 15 unless a row names 14.
TEST_F(FilterMenuTest, InfoKeyAndHotkeys) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // from the Filter menu on; nothing more follows
        int infoScreens;
        bool hotkeyPending;
        std::vector<uint16_t> commands;
        bool clockWritten;
        int firmware = 15;
    };
    const std::vector<std::string> programs = entry(1);
    const std::vector<Case> cases = {
        {"Info in the program list, then Esc", programs + std::vector<std::string>{"i", KEY_ESC, KEY_ESC}, 1, false, {},
         false},
        {"Info in the threshold view shows it again", entry(2) + std::vector<std::string>{"i", KEY_ENTER, KEY_ESC}, 1,
         false, {}, false, 14},
        {"Info while the percentage changes", entry(2) + std::vector<std::string>{KEY_DOWN, KEY_ENTER, KEY_UP, "i",
         KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC}, 1, false, {}, false},
        {"no Info screen in the time entry: it counts as Esc",
         programs + std::vector<std::string>{KEY_ENTER, KEY_ENTER, "i", KEY_ESC, KEY_ESC, KEY_ESC}, 0, false, {}, false},
        {"a hotkey in the day picker unwinds the branch",
         programs + std::vector<std::string>{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, "s"}, 0, true, {},
         false},
        {"a hotkey in the time entry", programs + std::vector<std::string>{KEY_ENTER, KEY_ENTER, KEY_UP, "h"}, 0, true,
         {}, false},
        {"a hotkey in the percentage", entry(2) + std::vector<std::string>{KEY_DOWN, KEY_ENTER, KEY_UP, "v"}, 0, true,
         {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.firmware);
        controller().setRegister(25, 0x2400);
        infoScreens = 0;
        terminalHooks.infoScreen = [] { ++infoScreens; };
        EXPECT_EQ(runWithKeys(c.keys, [] { runFilterMenu(); }), -1) << "the branch returned";
        EXPECT_EQ(infoScreens, c.infoScreens);
        EXPECT_EQ(keyboardState.hotkeyPending, c.hotkeyPending);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(clockWrites().empty(), !c.clockWritten);
        EXPECT_EQ(registerWrites().size(), 0u);
        EXPECT_TRUE(keyboardState.infoAllowed);
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

TEST_F(FilterMenuTest, MainMenuOpensTheBranchAfterTheResetPrompt) {
    struct Case {
        const char* name;
        uint8_t statusFlags;
        std::vector<uint16_t> commands;
    };
    const std::vector<Case> cases = {
        {"no alarm", 0x00, {0x0401}},
        {"motor protection tripped", 0x20, {0x1200, 0x0401}},
        {"relay fault", 0x10, {0x1200, 0x0401}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(20, KEY_SOUNDS);
        controllerStatus.statusFlags = c.statusFlags;
        // Register 3 carries the same flag in its high byte over 0xC000: 0x20 gives 0xE000, 0x10
        // gives 0xD000.
        controller().setRegister(3, static_cast<uint16_t>(0xC000 | c.statusFlags << 8));
        std::vector<std::string> keys = {KEY_ENTER};  // Filter
        // With any status flag set, opening Filter first shows the motor-protection notice and its
        // question, and Ja sends 0x1200 ahead of the pump mode's 0x0401.
        if (c.statusFlags) keys = keys + std::vector<std::string>{KEY_ENTER, KEY_ENTER};  // notice, "Ja"
        // Auto-Aus-Hand → Aus, out of the branch, the exit question's "Ja".
        keys = keys + std::vector<std::string>{KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_DOWN, KEY_ENTER};
        // The first main-menu entry is Filter; runMainLoop returns 1 after the exit question's Ja.
        EXPECT_EQ(runWithKeys(keys, [] { runMainLoop(); }), 1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_TRUE(everShown("MODUS FILTERPUMP"));
        EXPECT_EQ(everShown("Motorschutz hat"), c.statusFlags != 0);
    }
}

}  // namespace
