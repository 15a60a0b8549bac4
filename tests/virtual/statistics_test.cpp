// The statistics branch against the simulated controller: the counter and
// energy figures, the pages by model and firmware and their stepping, the
// date of the last reset, the flow editor's range and the reset.
#include "link/transactions.h"
#include "settings/statistics.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "panel/display.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_UP;

using Keys = std::vector<std::string>;
// Returns a copy of a with b appended, so a case's keys and LEAVE join into one argument and
// neither list changes.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// These are bits of settingsMemory.displaySettings and fresh sets both;
// FlowAndResetOnlyInExpertMode clears EXPERT and the flow editor can no longer be reached.
constexpr uint8_t KEY_SOUNDS = 0x08;
constexpr uint8_t EXPERT = 0x04;
// Three Esc presses after each case back out of the pages and the menu, so every run ends outside
// the statistics branch.
const Keys LEAVE = {KEY_ESC, KEY_ESC, KEY_ESC};

class StatisticsTest : public WidgetTest {
protected:
    // Connects to a simulated controller of the given model and firmware, then turns key sounds
    // and expert mode on; model 4 with firmware 20 is the pairing most cases use.
    void fresh(int model = 4, int firmware = 20) {
        connectTo(model, firmware);
        settingsMemory.displaySettings = KEY_SOUNDS | EXPERT;
    }
    // Splits a 32-bit counter over two registers, the low word at low and the high word at low +
    // 1, so 65536 becomes 0 in low and 1 in low + 1.
    void set32(uint8_t low, uint32_t value) {
        controller().setRegister(low, static_cast<uint16_t>(value & 0xFFFF));
        controller().setRegister(static_cast<uint8_t>(low + 1), static_cast<uint16_t>(value >> 16));
    }
    // What a printer leaves on line 2.
    std::string printed(const std::function<void()>& printer) {
        // Draws the panel, clears it and puts the cursor at address 0x40 before the printer runs,
        // so displayLine(2) holds only what the printer wrote.
        run([&] {
            drawPanel(9);
            clearLcd();
            moveLcd(0x40, 1);
            printer();
        });
        return displayLine(2);
    }
    int runStatistics(const Keys& keys) { return runWithKeys(keys, [] { runStatisticsMenu(); }); }
};

TEST_F(StatisticsTest, RunningTimes) {
    struct Case {
        const char* name;
        int counter;
        uint8_t low;
        uint32_t minutes;
        std::string line2;
    };
    // Counter n lives at register 128 + 2n, so counter 17 is read from 162. Minutes are split into
    // days, hours and minutes: 65536 = 45 × 1440 + 736, and 736 is 12 h 16 min, giving 45Tage 12H
    // 16M. The last case needs more than 16 characters, so its minutes are cut off.
    const std::vector<Case> cases = {
        {"1439 minutes", 0, 128, 1439, "0Tage 23H 59M   "},
        {"1440 minutes", 0, 128, 1440, "1Tage 00H 00M   "},
        {"nothing yet", 1, 130, 0, "0Tage 00H 00M   "},
        {"the high word counts", 2, 132, 65536, "45Tage 12H 16M  "},
        {"device time", 4, 136, 216139, "150Tage 02H 19M "},
        {"fill time in registers 162/163", 17, 162, 2400, "1Tage 16H 00M   "},
        {"beyond 16 bits of days", 0, 128, 0xFFFFFFFF, "2982616Tage 04H "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        set32(c.low, c.minutes);
        EXPECT_EQ(printed([&] { showRunningTime(c.counter); }), c.line2);
        // Each counter takes exactly two register reads, the low word before the high word.
        EXPECT_EQ(registersRead(), (std::vector<uint8_t>{c.low, static_cast<uint8_t>(c.low + 1)})) << "low word first";
    }
}

TEST_F(StatisticsTest, SolarEnergy) {
    struct Case {
        const char* name;
        uint32_t count;
        uint16_t flow;
        std::string line2;
    };
    // Energy grows with count × flow. One tenth of a kWh is 5160 of that product, since 6000 × 86
    // = 516000 shows 10.0. So 60 × 43 = 2580, exactly half a tenth, rounds up to 0.1, while 60 ×
    // 42 rounds down. A flow of 0 shows a question instead of a figure. From the first step on the
    // decimal is dropped, and at ten times that step a zero follows the digits.
    const std::vector<Case> cases = {
        {"no flow", 6000, 0, "Durchflussmenge?"},
        {"nothing counted", 0, 250, "0.0 kWh         "},
        {"one decimal", 6000, 86, "10.0 kWh        "},
        {"rounded up from 43/86", 60, 43, "0.1 kWh         "},
        {"rounded down from 42/86", 60, 42, "0.0 kWh         "},
        {"first step: no decimal", 39321600, 6000, "4572279 kWh     "},
        {"second step: a zero after the digits", 393216000, 6000, "45722790 kWh    "},
        {"just below the first step", 39321540, 6000, "4572272.1 kWh   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The energy counter is the register pair 134/135 and the collector flow is register 143.
        set32(134, c.count);
        controller().setRegister(143, c.flow);
        EXPECT_EQ(printed([] { showSolarEnergy(); }), c.line2);
    }
}

TEST_F(StatisticsTest, Pages) {
    struct Case {
        const char* name;
        int model, firmware;
        Keys steps;  // on the pages
        std::vector<std::string> shown;
    };
    // The pages form a ring. Down from page 0 come motor protection, heater and on to energy. Up
    // from page 0 come page 8 (device temperature), then device time, fill time and backwashes.
    // Page 8 puts the current temperature in its title only for model 4 on firmware 20; firmware
    // 19 or model 5 shows the plain title.
    const std::vector<Case> cases = {
        {"page 0", 4, 20, {}, {"Filterzeit=", "85Tage 17H 36M"}},
        {"back from page 0 is page 8", 4, 20, {KEY_UP}, {"Gerätetemp 38.5°", "maximal 45.2°C"}},
        {"page 8 of firmware 19", 4, 19, {KEY_UP}, {"Gerätetemperatur", "maximal 45.2°C"}},
        {"page 8 of a KRT04", 5, 20, {KEY_UP}, {"Gerätetemperatur", "maximal 45.2°C"}},
        {"motor protection", 4, 20, {KEY_DOWN}, {"Motorschutz hat", "2x ausgelöst"}},
        {"heater", 4, 20, {KEY_DOWN, KEY_DOWN}, {"Heizungszeit=", "8Tage 13H 45M"}},
        {"energy", 4, 20, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, {"Solarenergie="}},
        {"backwashes", 4, 20, {KEY_UP, KEY_UP, KEY_UP, KEY_UP}, {"42 Rückspülungen", "mit 1 Fehler(n)"}},
        {"fill time", 4, 20, {KEY_UP, KEY_UP, KEY_UP}, {"Füllzeit=", "1Tage 16H 00M"}},
        {"device time", 4, 20, {KEY_UP, KEY_UP}, {"GerätebetriebsZ=", "150Tage 02H 19M"}},
        {"forward from page 8 is page 0", 4, 20, {KEY_UP, KEY_DOWN, KEY_DOWN}, {"Motorschutz hat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.model, c.firmware);
        // Enter on the first entry opens page 0, and the Enter pushed after the steps leaves the
        // pages again.
        Keys keys = {KEY_ENTER};
        keys.insert(keys.end(), c.steps.begin(), c.steps.end());
        keys.push_back(KEY_ENTER);  // leaves the pages
        EXPECT_EQ(runStatistics(keys + LEAVE), -1);
        for (const std::string& text : c.shown) EXPECT_TRUE(everShown(text)) << text;
        // Exactly two tones other than clicks play, so a step between pages adds nothing but its
        // click.
        EXPECT_EQ(tonesBut("click").size(), 2u) << "only the menu's own tones besides the steps";
    }
}

TEST_F(StatisticsTest, PagesAreReadAgainWhileShown) {
    fresh();
    // Page 0 stays open from 1000 ms to 4000 ms; at least ten reads of register 128 in those three
    // seconds show the page is read again while shown, not just once.
    virt::keysAt(1000, KEY_ENTER);
    virt::keysAt(4000, KEY_ENTER);
    virt::keysAt(5000, KEY_ESC);
    runStatistics({});
    const auto reads = registersRead();
    EXPECT_GE(std::count(reads.begin(), reads.end(), 128), 10) << "three seconds on page 0";
}

TEST_F(StatisticsTest, LastReset) {
    fresh();
    // Register 145 packs the date as day + 32 × month + 512 × year, so 15.06.05 is 15 + 192 +
    // 2560; the second entry shows it.
    controller().setRegister(145, static_cast<uint16_t>(15 + 6 * 32 + 5 * 512));
    runStatistics(Keys{KEY_DOWN, KEY_ENTER, KEY_ENTER} + LEAVE);
    EXPECT_TRUE(everShown("Aufzeichnungen"));
    EXPECT_TRUE(everShown("seit 15.06.05"));
}

TEST_F(StatisticsTest, FlowRangeByFirmware) {
    struct Case {
        const char* name;
        int firmware;
        uint16_t before;
        std::string key;
        uint16_t after;
    };
    // Register 143 holds the flow in hundredths and one step is 5 (0.05). On firmware 17, 2000
    // (20.00) is the top; firmware 18 lets the flow go on up to 60.00; 5 is the floor.
    const std::vector<Case> cases = {
        {"firmware 17 stops at 20.00", 17, 2000, KEY_UP, 2000},
        {"firmware 18 goes on", 18, 2000, KEY_UP, 2005},
        {"firmware 18 stops at 60.00", 18, 6000, KEY_UP, 6000},
        {"0.05 is the least", 20, 5, KEY_DOWN, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(4, c.firmware);
        controller().setRegister(143, c.before);
        // The flow editor is the third entry, reached with two Down presses in expert mode.
        runStatistics(Keys{KEY_DOWN, KEY_DOWN, KEY_ENTER, c.key, KEY_ENTER} + LEAVE);
        EXPECT_TRUE(everShown("Kollektordurch-"));
        EXPECT_EQ(controller().reg(143), c.after);
    }
}

TEST_F(StatisticsTest, FlowAndResetOnlyInExpertMode) {
    fresh();
    // Clears the expert bit that fresh set, leaving only key sounds.
    settingsMemory.displaySettings = KEY_SOUNDS;
    // Down twice wraps back onto "anzeigen" in the easy mode.
    runStatistics(Keys{KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER} + LEAVE);
    EXPECT_FALSE(everShown("Kollektordurch-"));
    EXPECT_TRUE(everShown("Filterzeit="));
}

TEST_F(StatisticsTest, Reset) {
    struct Case {
        const char* name;
        int model;
        std::string answer;
        uint16_t stampBefore;
        bool reset;
        uint16_t stampAfter;
        bool fillTimeCleared;
    };
    // This is 13.12.26 in the packing of register 145, the same date the simulated clock is set to
    // below.
    const uint16_t today = 13 + 12 * 32 + 26 * 512;
    // Down moves the question onto Ja, and an empty answer leaves it on Nein. After a reset a
    // stamp of 0 stays 0 and any other stamp becomes today's date. Model 5 leaves the fill time in
    // register 162 untouched.
    const std::vector<Case> cases = {
        {"Ja with a date kept", 4, KEY_DOWN, 0x0ACF, true, today, true},
        {"Ja without a date", 4, KEY_DOWN, 0, true, 0, true},
        {"KRT04 keeps no fill time", 5, KEY_DOWN, 0x0ACF, true, today, false},
        {"Nein", 4, "", 0x0ACF, false, 0x0ACF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.model);
        sim::ClockTime t;
        t.day = 13;
        t.month = 12;
        t.year = 26;
        controller().clock().setTime(t, 0);
        controller().setRegister(145, c.stampBefore);
        // Puts 7 into the counters at 128..135 so that a reset shows as their return to 0.
        for (uint8_t reg = 128; reg <= 135; ++reg) controller().setRegister(reg, 7);
        // Up from the first entry wraps round to the reset entry at the end of the list.
        Keys keys = {KEY_UP, KEY_ENTER};
        if (!c.answer.empty()) keys.push_back(c.answer);
        keys.push_back(KEY_ENTER);
        runStatistics(keys + LEAVE);
        EXPECT_TRUE(everShown("Stat wirklich"));
        for (uint8_t reg : {128, 129, 130, 131, 132, 133, 134, 135, 140, 141, 142})
            EXPECT_EQ(controller().reg(reg) == 0, c.reset) << int(reg);
        EXPECT_EQ(controller().reg(162) == 0, c.fillTimeCleared);
        EXPECT_EQ(controller().reg(145), c.stampAfter);
    }
}

}  // namespace
