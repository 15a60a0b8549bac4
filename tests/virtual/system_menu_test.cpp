// The System branch against the simulated controller: each entry's path to
// the command or register it writes, the user mode with its pin entry and
// the built-in code of old firmware, the clock and date, the saved display
// settings and remote alarming with its texts.
#include "link/transactions.h"
#include "session/controller_status.h"
#include "settings/system_menu.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_RIGHT;
using virt::KEY_UP;
// Two-byte key codes pushed like the arrow keys. In the pin entry each press moves the number by
// five: ten PAGE_DOWN presses take the starting 50 to 0.
const std::string PAGE_UP = "\xE0\x49";
const std::string PAGE_DOWN = "\xE0\x51";

constexpr uint8_t KEY_SOUNDS = 0x08;
constexpr uint8_t EXPERT = 0x04;
// Clock-memory address where the display settings byte is saved; fresh and the cases below write
// it and read it back there.
constexpr uint8_t DISPLAY_SETTINGS = 13;

using Keys = std::vector<std::string>;

// Returns a copy of a with b appended, so key lists join into one argument and neither list
// changes.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Gives n copies of one key; times(7, KEY_DOWN), for example, reaches the eighth entry, remote
// alarming.
Keys times(int n, const std::string& key) { return Keys(static_cast<size_t>(n), key); }
// Five Esc presses after each case back out of the nested menus.
const Keys LEAVE = times(5, KEY_ESC);

class SystemMenuTest : public WidgetTest {
protected:
    // Besides connecting, this writes the display settings into clock byte 13 so the saved copy
    // starts equal to the one in memory. It also sets the hotkey target; the pin tests check
    // whether that target later turns into HOTKEY_FILTER.
    void fresh(bool expert = true, int model = 4, int firmware = 20) {
        connectTo(model, firmware);
        settingsMemory.displaySettings = static_cast<uint8_t>(KEY_SOUNDS | (expert ? EXPERT : 0));
        controller().setClockByte(DISPLAY_SETTINGS, settingsMemory.displaySettings, 0);
        keyboardState.hotkeyTarget = HOTKEY_SYSTEM;  // as the main menu leaves it
    }
    // Commands sent, without the redraw command.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        // The redraw command is recognized by its high byte 0x2A alone, whatever its low byte.
        for (uint16_t v : controller().commands())
            if (v >> 8 != 0x2A) c.push_back(v);
        return c;
    }
    // Registers written over the line other than the command register.
    std::vector<std::pair<uint8_t, uint16_t>> writes() {
        std::vector<std::pair<uint8_t, uint16_t>> w;
        // A register write frame starts with 0x02, carries the register in byte 1 and the value
        // high byte first in bytes 2 and 3.
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] != 0) w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
    // Clock-memory writes are frames starting with 0x03 and carrying the address in byte 1; the
    // list keeps their order, which DateEntry checks.
    std::vector<uint8_t> clockAddressesWritten() {
        std::vector<uint8_t> a;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x03) a.push_back(r.frame[1]);
        return a;
    }
    // Reads the simulated clock memory at the current virtual time.
    uint8_t clockByte(uint8_t address) { return controller().clockByte(address, virt::now()); }
    // True when the tone log holds the named tone at least once.
    bool played(const std::string& tone) {
        return std::find(toneLog.played.begin(), toneLog.played.end(), tone) != toneLog.played.end();
    }
    int runSystem(const Keys& keys) { return runWithKeys(keys, [] { runSystemMenu(); }); }
};

TEST_F(SystemMenuTest, EntriesSendTheirCommands) {
    struct Case {
        const char* name;
        uint8_t reg;
        uint16_t before;
        Keys keys;  // from the System menu's first entry
        uint16_t command;
        uint16_t after;
    };
    // Entries count from 0: the controller, the universal output, and at 6 and 7 the protection
    // and remote-alarming submenus. Each choice goes out as one command, and the register's new
    // value is the simulated controller's answer to it; writes() staying empty shows the menu
    // never writes the register itself. For example, 0x0880 turns register 4 from 0x0000 to 0x8000
    // and 0x0800 clears that bit again.
    const std::vector<Case> cases = {
        {"controller Aus", 4, 0x0000, {KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x0880, 0x8000},
        {"controller Auto", 4, 0x8003, {KEY_ENTER, KEY_UP, KEY_ENTER}, 0x0800, 0x0003},
        // The output is on now (low byte bit 3) but set to Aus: the list
        // starts on Aus, one step down is Ein.
        {"universal output Ein", 6, 0x0008, {KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x3C01, 0x0808},
        {"universal output Aus", 6, 0x0800, {KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER}, 0x3C00, 0x0000},
        {"protection while off Ein", 32, 0x0000, times(6, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER},
         0x2708, 0x0008},
        {"protection while off Aus", 32, 0x0018, times(6, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER},
         0x2700, 0x0010},
        {"run-on for overheating", 32, 0x0000,
         times(6, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x2810, 0x0010},
        {"remote alarming by SMS", 6, 0x0000,
         times(7, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER}, 0x2120, 0x2000},
        {"remote alarming Aus", 6, 0x1000, times(7, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER},
         0x2100, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(c.reg, c.before);
        EXPECT_EQ(runSystem(c.keys + LEAVE), -1);
        EXPECT_EQ(commands(), std::vector<uint16_t>{c.command});
        EXPECT_EQ(controller().reg(c.reg), c.after) << "the controller keeps it";
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(played("changed"));
    }
}

TEST_F(SystemMenuTest, RemoteAlarmingNeedsANumberToCall) {
    struct Case {
        const char* name;
        std::string areaCode, number;
        bool refused;
    };
    // Alarming is refused only when area code and number are both empty. Either one alone is
    // enough for command 0x2110, which sets bit 0x1000 of register 6.
    const std::vector<Case> cases = {
        {"neither", "", "", true},
        {"area code only", "089", "", false},
        {"number only", "", "1234567", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setText(sim::TextBlock::AreaCode, c.areaCode);
        controller().setText(sim::TextBlock::PhoneNumber, c.number);
        // Down from Aus picks the choice that sets bit 0x1000, the one that needs a number to
        // call.
        runSystem(times(7, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER} + LEAVE);
        EXPECT_EQ(everShown("zuerst Telefon-"), c.refused);
        EXPECT_EQ(played("alarm"), c.refused);
        EXPECT_EQ(commands(), c.refused ? std::vector<uint16_t>{} : std::vector<uint16_t>{0x2110});
        EXPECT_EQ(controller().reg(6) & 0x3000, c.refused ? 0 : 0x1000);
    }
}

TEST_F(SystemMenuTest, TheThreeTextsAreEditedAndKept) {
    struct Case {
        int entry;  // in the remote-alarming menu
        sim::TextBlock block;
        int length;
        const char* prompt;
        std::string expected;  // after one step up on the first character
    };
    // One Up raises the first character and each of the length Enter presses confirms one
    // position. T becomes U in the device name, and every text comes back padded with spaces to 12
    // or 8 characters.
    const std::vector<Case> cases = {
        {1, sim::TextBlock::AreaCode, 12, "Vorwahl ?", "189         "},
        {2, sim::TextBlock::PhoneNumber, 12, "Telefonnummer ?", "2234567     "},
        {3, sim::TextBlock::DeviceName, 8, "Gerätename ?", "UESTBAD "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        fresh();
        controller().setText(sim::TextBlock::DeviceName, "TESTBAD");  // the display's letters
        runSystem(times(7, KEY_DOWN) + Keys{KEY_ENTER} + times(c.entry, KEY_DOWN) + Keys{KEY_ENTER, KEY_UP} +
                  times(c.length, KEY_ENTER) + LEAVE);
        EXPECT_TRUE(everShown(c.prompt));
        EXPECT_EQ(controller().text(c.block), c.expected);
        EXPECT_TRUE(played("changed"));
    }
}

TEST_F(SystemMenuTest, UserModeAndPin) {
    struct Case {
        const char* name;
        bool expertBefore;
        int pin;     // as the controller keeps it: hundreds low, last two digits high
        Keys keys;   // after "Bedienmodus", "Modus" and the mode chosen
        bool expertAfter, abandoned;
    };
    // Both numbers start at 50. PAGE_UP and PAGE_DOWN move by five and the arrows by one, so four
    // PAGE_DOWN and four Down presses reach 26. This pin opens expert mode even though 1234 is
    // stored.
    const Keys toMaster = Keys{PAGE_UP} + times(4, KEY_UP) + Keys{KEY_RIGHT} + times(4, PAGE_DOWN) +
                          times(4, KEY_DOWN) + Keys{KEY_RIGHT};  // 59, 26
    // The stored 5051 is entered as 50 then 51: Right confirms 50 as it stands and Up makes the
    // second number 51. Right twice with no steps gives 50 and 50, a wrong pin, which abandons the
    // entry.
    const std::vector<Case> cases = {
        {"correct pin", false, 5051, {KEY_RIGHT, KEY_UP, KEY_RIGHT}, true, false},
        {"wrong pin", false, 5051, {KEY_RIGHT, KEY_RIGHT}, false, true},
        {"master pin", false, 1234, toMaster, true, false},
        {"stored pin 0 matched by 0 and 0", false, 0, times(10, PAGE_DOWN) + Keys{KEY_RIGHT} + times(10, PAGE_DOWN) + Keys{KEY_RIGHT},
         true, false},
        {"Esc on the second number goes back to the first", false, 5051,
         {KEY_RIGHT, KEY_ESC, KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_RIGHT}, true, false},
        {"Esc keeps the easy mode", false, 5051, {KEY_ESC}, false, false},
        {"leaving expert mode needs no pin", true, 5051, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.expertBefore);
        controller().setPin(c.pin);
        // Down picks expert mode from easy mode, and Up picks easy mode from expert mode.
        const std::string modeKey = c.expertBefore ? KEY_UP : KEY_DOWN;
        const int end = runSystem(times(3, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, modeKey, KEY_ENTER} + c.keys + LEAVE);
        EXPECT_EQ(end, -1);
        EXPECT_EQ((settingsMemory.displaySettings & EXPERT) != 0, c.expertAfter);
        EXPECT_EQ((clockByte(DISPLAY_SETTINGS) & EXPERT) != 0, c.expertAfter) << "saved in the clock memory";
        EXPECT_EQ(everShown("Pincode eingeben"), !c.expertBefore);
        EXPECT_EQ(played("discard"), c.abandoned);
        // An abandoned pin plays discard and moves the hotkey target to HOTKEY_FILTER; otherwise
        // the target stays HOTKEY_SYSTEM as fresh left it.
        EXPECT_EQ(keyboardState.hotkeyTarget, c.abandoned ? HOTKEY_FILTER : HOTKEY_SYSTEM);
        // However the pin entry used the right arrow, it no longer acts as Enter once the menu is
        // left.
        EXPECT_FALSE(keyboardState.rightIsEnter);
        // The changed tone plays only when the mode really switched, not after Esc or a wrong pin.
        EXPECT_EQ(played("changed"), c.expertAfter != c.expertBefore);
        if (c.abandoned) {
            EXPECT_TRUE(clockAddressesWritten().empty()) << "nothing changed";
        }
    }
}

TEST_F(SystemMenuTest, ChangingThePin) {
    struct Case {
        const char* name;
        Keys keys;  // old pin, new pin
        uint16_t stored;
        bool abandoned;
    };
    // The first number goes in the low byte and the second in the high byte, so 5051 is 0x3332.
    // Here the old 50, 51 is followed by a new 51 then 49, stored as 0x3133.
    const std::vector<Case> cases = {
        {"old pin right: the new one is stored", {KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_RIGHT},
         0x3133, false},
        {"old pin wrong", {KEY_RIGHT, KEY_RIGHT}, 0x3332, true},
        {"Esc on the new pin stores nothing", {KEY_RIGHT, KEY_UP, KEY_RIGHT, KEY_ESC}, 0x3332, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setPin(5051);
        // Fourth entry, then the second item of its submenu, which asks for the old pin first.
        runSystem(times(3, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER} + c.keys + LEAVE);
        EXPECT_EQ(controller().reg(144), c.stored);
        EXPECT_EQ(played("discard"), c.abandoned);
        EXPECT_EQ(keyboardState.hotkeyTarget, c.abandoned ? HOTKEY_FILTER : HOTKEY_SYSTEM);
        EXPECT_TRUE(everShown("alter Pincode"));
        // The new pin is asked for only after the old one matched.
        EXPECT_EQ(everShown("neuer Pincode"), !c.abandoned);
    }
}

TEST_F(SystemMenuTest, BuiltInCodeOfOldFirmware) {
    struct Case {
        const char* name;
        Keys keys;
        bool expertAfter, abandoned;
    };
    // Three numbers from 50 each, the right arrow confirming.
    const Keys code = times(4, PAGE_DOWN) + times(3, KEY_DOWN) + Keys{KEY_RIGHT} + times(6, PAGE_UP) +
                      Keys{KEY_UP, KEY_RIGHT, PAGE_DOWN, KEY_UP, KEY_RIGHT};
    // Right with no steps confirms 50 three times, which is not the code. Each Esc steps back one
    // number, and the third leaves with nothing changed.
    const std::vector<Case> cases = {
        {"the built-in code", code, true, false},
        {"a wrong code", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, false, true},
        {"Esc steps back through the numbers and out", {KEY_RIGHT, KEY_RIGHT, KEY_ESC, KEY_ESC, KEY_ESC}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Firmware 14 in easy mode, where the built-in code is asked for in place of the stored
        // pin.
        fresh(false, 4, 14);
        // Old firmware has no statistics: two steps reach "Bedienmodus",
        // which opens the modes at once.
        runSystem(times(2, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER} + c.keys + LEAVE);
        EXPECT_TRUE(everShown("Pincode eingeben"));
        EXPECT_EQ((clockByte(DISPLAY_SETTINGS) & EXPERT) != 0, c.expertAfter);
        EXPECT_EQ(played("discard"), c.abandoned);
        EXPECT_EQ(keyboardState.hotkeyTarget, c.abandoned ? HOTKEY_FILTER : HOTKEY_SYSTEM);
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

TEST_F(SystemMenuTest, EasyModeOnOldFirmwareIsSaved) {
    fresh(true, 4, 14);
    // Up from expert mode picks easy mode, which is saved to the clock memory with no pin asked.
    runSystem(times(2, KEY_DOWN) + Keys{KEY_ENTER, KEY_UP, KEY_ENTER} + LEAVE);
    EXPECT_EQ(clockByte(DISPLAY_SETTINGS) & EXPERT, 0);
    EXPECT_FALSE(everShown("Pincode"));
}

TEST_F(SystemMenuTest, DateEntry) {
    struct Case {
        const char* name;
        int day, month, year;  // on the clock before
        Keys keys;
        bool written;
        int weekday;
        uint8_t dayBcd, monthBcd, yearBcd;
        std::string line2;
    };
    // One Right confirms each of day, month and year.
    const Keys confirm = times(3, KEY_RIGHT);
    // The clock holds weekday 3 beforehand, so a refused case proves byte 3 untouched. A written
    // date stores the weekday in byte 3, Monday = 1 to Sunday = 7, and day, month and year as BCD
    // in bytes 4 to 6, all four in one run. A refused date sounds the alarm and returns to the
    // month, so Up, Right, Right turns 31.04.26 into 31.05.26. The year stays within 4..99.
    const std::vector<Case> cases = {
        {"1 January 2005 is a Saturday", 1, 1, 5, confirm, true, 6, 0x01, 0x01, 0x05, "01-01-05 Sa     "},
        {"29 February 2004", 29, 2, 4, confirm, true, 7, 0x29, 0x02, 0x04, "29-02-04 So     "},
        {"29 February 2005 refused", 29, 2, 5, confirm + Keys{KEY_ESC, KEY_ESC}, false, 0, 0, 0, 0, ""},
        {"31 April refused", 31, 4, 26, confirm + Keys{KEY_ESC, KEY_ESC}, false, 0, 0, 0, 0, ""},
        {"year edited, from 15 June 2026 (a Monday)", 15, 6, 26, {KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_RIGHT}, true, 2,
         0x15, 0x06, 0x27, "15-06-27 Di     "},
        {"the year stops at 99", 31, 12, 99, {KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_RIGHT}, true, 4, 0x31, 0x12, 0x99,
         "31-12-99 Do     "},
        {"the year starts at 4", 1, 3, 4, {KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_RIGHT}, true, 1, 0x01, 0x03, 0x04,
         "01-03-04 Mo     "},
        {"refused day, month corrected", 31, 4, 26, confirm + Keys{KEY_UP, KEY_RIGHT, KEY_RIGHT}, true, 7, 0x31, 0x05,
         0x26, "31-05-26 So     "},
        {"Esc on the day", 1, 1, 5, {KEY_ESC}, false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        sim::ClockTime t;
        t.day = c.day;
        t.month = c.month;
        t.year = c.year;
        t.weekday = 3;
        controller().clock().setTime(t, 0);
        runWithKeys(c.keys + Keys{KEY_ENTER}, [] { enterDate(); });
        EXPECT_TRUE(everShown("Aktuelles Datum?"));
        const auto written = clockAddressesWritten();
        EXPECT_EQ(!written.empty(), c.written);
        EXPECT_FALSE(keyboardState.rightIsEnter);
        if (!c.written) {
            EXPECT_EQ(clockByte(3), 3);
            continue;
        }
        EXPECT_EQ(written, (std::vector<uint8_t>{3, 4, 5, 6}));
        EXPECT_EQ(clockByte(3), c.weekday);
        EXPECT_EQ(clockByte(4), c.dayBcd);
        EXPECT_EQ(clockByte(5), c.monthBcd);
        EXPECT_EQ(clockByte(6), c.yearBcd);
        EXPECT_EQ(displayLine(2), c.line2);
    }
}

TEST_F(SystemMenuTest, RefusedDateSoundsTheAlarm) {
    fresh();
    sim::ClockTime t;
    t.day = 29;
    t.month = 2;
    t.year = 5;
    controller().clock().setTime(t, 0);
    runWithKeys(times(3, KEY_RIGHT) + Keys{KEY_ESC, KEY_ESC}, [] { enterDate(); });
    EXPECT_TRUE(played("alarm"));
}

TEST_F(SystemMenuTest, ClockTimeWithTheSummerTimeFlag) {
    struct Case {
        const char* name;
        int month;
        bool summer;
    };
    // The time 10:30 becomes 11:29 by one Up on the hour and one Down on the minute, stored as BCD
    // 0x11 in byte 2 and 0x29 in byte 1. Bit 0x02 of the display settings is set with the time in
    // July and cleared in January.
    const std::vector<Case> cases = {{"July", 7, true}, {"January", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        sim::ClockTime t;
        t.month = c.month;
        t.day = 15;
        controller().clock().setTime(t, 0);
        controllerStatus.clockHour = 10;
        controllerStatus.clockMinute = 30;
        // The fifth entry opens clock and date, and its first item is the time entry.
        runSystem(times(4, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_RIGHT} + LEAVE);
        EXPECT_TRUE(everShown("Aktuelle Zeit?"));
        EXPECT_EQ(clockByte(2), 0x11);
        EXPECT_EQ(clockByte(1), 0x29);
        EXPECT_EQ((clockByte(DISPLAY_SETTINGS) & 0x02) != 0, c.summer);
    }
}

TEST_F(SystemMenuTest, DisplaySettingsAreSaved) {
    struct Case {
        const char* name;
        Keys keys;
        uint8_t before, after;
    };
    const Keys sounds = times(5, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER};
    const Keys backlight = times(5, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER};
    const Keys summer = times(4, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER};
    // In the settings byte, 0x08 means all sounds, 0x10 only alarms, and neither means all off.
    // 0x20 turns the backlight off after an hour. 0x01 switches summer time automatically and
    // leaves 0x02 alone. Each list starts on the current choice, so Down from all sounds gives
    // only alarms and Up gives all off.
    const std::vector<Case> cases = {
        {"sounds: only alarms", sounds + Keys{KEY_DOWN, KEY_ENTER}, 0x0C, 0x14},
        {"sounds: all off", sounds + Keys{KEY_UP, KEY_ENTER}, 0x0C, 0x04},
        {"sounds: all on from only alarms", sounds + Keys{KEY_UP, KEY_ENTER}, 0x14, 0x0C},
        {"backlight off after an hour", backlight + Keys{KEY_DOWN, KEY_ENTER}, 0x0C, 0x2C},
        {"backlight always on", backlight + Keys{KEY_UP, KEY_ENTER}, 0x2C, 0x0C},
        {"summer time switching Auto", summer + Keys{KEY_DOWN, KEY_ENTER}, 0x0C, 0x0D},
        {"summer time switching Aus", summer + Keys{KEY_UP, KEY_ENTER}, 0x0F, 0x0E},
        {"Esc saves nothing", sounds + Keys{KEY_DOWN, KEY_ESC}, 0x0C, 0x0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        settingsMemory.displaySettings = c.before;
        controller().setClockByte(DISPLAY_SETTINGS, c.before, 0);
        runSystem(c.keys + LEAVE);
        EXPECT_EQ(settingsMemory.displaySettings, c.after);
        EXPECT_EQ(clockByte(DISPLAY_SETTINGS), c.after);
        const auto written = clockAddressesWritten();
        // The byte is written once when it changed, and not at all when the choice equals the old
        // one, as after Esc.
        EXPECT_EQ(std::count(written.begin(), written.end(), DISPLAY_SETTINGS), c.before == c.after ? 0 : 1);
    }
}

}  // namespace
