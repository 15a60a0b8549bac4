// The value editors against the simulated controller: what they show where,
// their limits and steps, their end tones, what they write, the redraw
// command, the Info key and hotkeys.
#include "session/controller_status.h"
#include "settings/time_entry.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_RIGHT;
using virt::KEY_UP;
// A key entry like KEY_UP, passed whole to runWithKeys; editByte moves by 5 on it (10 to 15),
// editRegisterValue by five of its steps (260 to 285).
const std::string PAGE_UP = "\xE0\x49";

// Command-register value counted by commandsSent. In editByte its count comes to one more than the
// number of value steps: one for an unchanged Enter, two after one Up, three for Up and Down
// before Esc.
constexpr uint16_t REDRAWN = 0x2A00;
constexpr uint8_t KEY_SOUNDS = 0x08;

// Fixture for calling the editors directly. Every case starts with fresh(), and writes() turns the
// controller's request log into the register writes the editor sent.
class EditorTest : public WidgetTest {
protected:
    void fresh() {
        connectTo();
        // The display settings are replaced, not added to, so this one bit is all that is set; the
        // expert bit used in the other files is off here.
        settingsMemory.displaySettings = KEY_SOUNDS;
    }
    // The registers written over the line, with their values.
    std::vector<std::pair<uint8_t, uint16_t>> writes() {
        std::vector<std::pair<uint8_t, uint16_t>> w;
        // Requests whose first byte is 0x02 are register writes; register 0 is left out so the
        // redraw commands sent on every step do not show up. The value is big-endian: bytes 0xFF,
        // 0xFB give 0xFFFB, which the sign row below reads back as -5.
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] != 0) w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
};

TEST_F(EditorTest, EditByte) {
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t min;
        uint8_t max, initial;
        std::vector<std::string> keys;
        uint8_t result, stored;
        std::string line2;  // the display's line 2 at the end
        const char* tone;
        int redraws;
    };
    // With EDIT_OFF_BELOW_MIN a step down from the minimum shows one dash per digit of the field
    // (three for a maximum of 120, two for 60) and stores 0; a step up from 0 returns to the
    // minimum.
    const uint8_t off = EDIT_OFF_BELOW_MIN;
    const std::vector<Case> cases = {
        {"off below min: dashes, stored as 0", off, 1, 120, 1, {KEY_DOWN, KEY_ENTER}, 1, 0, "---             ", "changed", 2},
        {"from off, up to min", off, 1, 120, 0, {KEY_UP, KEY_ENTER}, 1, 1, "001             ", "changed", 2},
        {"two-digit field: two dashes", off, 1, 60, 1, {KEY_DOWN, KEY_ENTER}, 1, 0, "--              ", "changed", 2},
        {"0 is the floor", 0, 0, 59, 0, {KEY_DOWN, KEY_ENTER}, 1, 0, "00              ", "stored", 1},
        {"255 is the ceiling", 0, 0, 255, 255, {KEY_UP, KEY_ENTER}, 1, 255, "255             ", "stored", 1},
        {"Page Up by 5", 0, 0, 59, 10, {PAGE_UP, KEY_ENTER}, 1, 15, "15              ", "changed", 2},
        {"doubled", EDIT_DOUBLED, 0, 30, 10, {KEY_UP, KEY_ENTER}, 1, 11, "22              ", "changed", 2},
        {"doubled, three digits", EDIT_DOUBLED, 0, 60, 10, {KEY_ENTER}, 1, 10, "020             ", "stored", 1},
        {"Esc unchanged", 0, 0, 59, 10, {KEY_UP, KEY_DOWN, KEY_ESC}, 0, 10, "10              ", "cancel", 3},
        {"Esc changed", 0, 0, 59, 10, {KEY_UP, KEY_ESC}, 0, 10, "11              ", "discard", 2},
        {"explicit position", 0x45, 0, 59, 7, {KEY_ENTER}, 1, 7, "     07         ", "stored", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        uint8_t value = c.initial;
        // 77 matches no result, so a run that never assigns it fails.
        uint8_t result = 77;
        runWithKeys(c.keys, [&] {
            // Cleared inside the run, so the screen is empty when the editor draws, whatever the
            // connection left on it.
            clearLcd();
            result = editByte(c.flags, c.min, c.max, value, "");
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value, c.stored);
        EXPECT_EQ(displayLine(2), c.line2);
        // Exactly one tone other than the key clicks is expected per row.
        EXPECT_EQ(tonesBut("click"), std::vector<std::string>{c.tone});
        EXPECT_EQ(commandsSent(REDRAWN), c.redraws);
        // These flags are expected clear after every row, Enter and Esc alike, so none of them
        // carries over into the next editor.
        EXPECT_FALSE(keyboardState.fastSteps);
        EXPECT_FALSE(numberFormat.doubled || numberFormat.threeDigits);
    }
}

TEST_F(EditorTest, EditByteShowsItsValueHighlightedWhereThePromptSays) {
    fresh();
    uint8_t value = 5;
    runWithKeys({KEY_ENTER}, [&] { editByte(0, 0, 59, value, lcd("\fDauer\nca. \t   Min")); });
    EXPECT_EQ(displayLine(1), "Dauer           ");
    EXPECT_EQ(displayLine(2), "ca. 05 Min      ");  // the value stands on the room left for it
    EXPECT_EQ(attrAt(12 + 3, 8), ATTR_DISPLAY);
    EXPECT_EQ(attrAt(12 + 4, 8), ATTR_HIGHLIGHT);
    EXPECT_EQ(attrAt(12 + 5, 8), ATTR_HIGHLIGHT);
    EXPECT_EQ(attrAt(12 + 6, 8), ATTR_DISPLAY);
}

// Values are in tenths, and each row sets the register first so the editor starts from it. Without
// stepByOne or stepByTwo these registers move by 5: 5 goes to 0 and then -5. Unlike editByte,
// Enter writes even when nothing changed. At a limit the value stays: 450 up stays 450, -295 goes
// to -300 and stops there. Esc writes nothing either way.
TEST_F(EditorTest, EditRegisterValue) {
    struct Case {
        const char* name;
        uint8_t reg;
        int16_t min, max;
        int16_t initial;
        bool byOne, byTwo;
        std::vector<std::string> keys;
        std::string line2;
        const char* tone;
        bool writes;
        int16_t written;
    };
    const std::vector<Case> cases = {
        {"sign column above 0", 13, -300, 150, 5, false, false, {KEY_ENTER}, "  0.5°C         ", "stored", true, 5},
        {"sign column below 0", 13, -300, 150, 5, false, false, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, "- 0.5°C         ",
         "changed", true, -5},
        {"limit: Enter still writes", 10, 150, 450, 450, false, false, {KEY_UP, KEY_ENTER}, "bis Bad 45.0°C  ",
         "stored", true, 450},
        {"lower limit", 14, -300, 400, -295, false, false, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, "unter -30.0°C   ",
         "changed", true, -300},
        {"step by two", 8, 6, 200, 10, false, true, {KEY_UP, KEY_ENTER}, "- 1.2°C         ", "changed", true, 12},
        {"Page Up by five steps", 11, 50, 450, 260, false, false, {PAGE_UP, KEY_ENTER}, "bis 28.5°C      ",
         "changed", true, 285},
        {"four digits", 19, 450, 1500, 1000, false, false, {KEY_ENTER}, "über 100.0°C    ", "stored", true, 1000},
        {"Esc changed writes nothing", 10, 150, 450, 300, false, false, {KEY_UP, KEY_ESC}, "bis Bad 30.5°C  ",
         "discard", false, 0},
        {"Esc unchanged", 10, 150, 450, 300, false, false, {KEY_ESC}, "bis Bad 30.0°C  ", "cancel", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(c.reg, static_cast<uint16_t>(c.initial));
        editorFlags.stepByOne = c.byOne;
        // stepByTwo makes the step 2 (10 goes to 12); the editor must clear both flags again, as
        // the check after the run demands.
        editorFlags.stepByTwo = c.byTwo;
        runWithKeys(c.keys, [&] { editRegisterValue(c.min, c.max, c.reg); });
        EXPECT_EQ(displayLine(2), c.line2);
        EXPECT_EQ(tonesBut("click"), std::vector<std::string>{c.tone});
        const auto w = writes();
        if (!c.writes) {
            EXPECT_TRUE(w.empty());
        } else {
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0].first, c.reg);
            // Cast back to int16_t so that -5, sent as 0xFFFB, compares equal.
            EXPECT_EQ(static_cast<int16_t>(w[0].second), c.written);
            EXPECT_EQ(static_cast<int16_t>(controller().reg(c.reg)), c.written) << "the controller keeps it";
        }
        EXPECT_FALSE(editorFlags.stepByOne || editorFlags.stepByTwo);
        EXPECT_FALSE(numberFormat.decimalPoint || numberFormat.signColumn || numberFormat.fourDigits);
    }
}

// The editor for register 25 writes to 0x8F, register 143: 500 steps up by 5 to 505, shown with
// two decimals as 5.05 m3/h.
TEST_F(EditorTest, FlowLivesInRegister143AndCalibrationShowsTheCorrectedTemperature) {
    fresh();
    controller().setRegister(0x8F, 500);
    runWithKeys({KEY_UP, KEY_ENTER}, [&] { editRegisterValue(5, 2000, 25); });
    EXPECT_EQ(displayLine(1), "Kollektordurch- ");
    EXPECT_EQ(displayLine(2), "fluss= 5.05 m3/h");
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0], (std::pair<uint8_t, uint16_t>{0x8F, 505}));

    // Collector reads 25.0 with an offset of 1.0: one step down shows the
    // offset 0.9 and the collector as it would read, 24.9.
    fresh();
    controller().setRegister(0, 250);
    controller().setRegister(23, 10);
    // stepByOne makes a single step of 1, so the offset 10 goes to 9.
    editorFlags.stepByOne = true;
    runWithKeys({KEY_DOWN, KEY_ENTER}, [&] { editRegisterValue(-150, 150, 23); });
    EXPECT_EQ(displayLine(1), "Koll Kalibrieren");
    // The reading after the equals sign moves by the offset's change from where it started: 250 +
    // (9 - 10) = 249.
    EXPECT_EQ(displayLine(2), "  0.9°C= 24.9°C ");
    EXPECT_EQ(static_cast<int16_t>(controller().reg(23)), 9);
}

// Right on the hours goes to the minutes, and Right or Enter on the minutes ends with 1. Esc on
// the minutes goes back to the hours; Esc on the hours returns 0 and leaves both bytes as they
// came, even after an Up. Minute 60 is reached only with allowMinute60 and the hours at 23: 23:59
// becomes 23:60, 22:59 stays.
TEST_F(EditorTest, EditTimeAndTheEndOfTheDay) {
    struct Case {
        const char* name;
        bool minute60;
        uint8_t hours, minutes;
        std::vector<std::string> keys;
        uint8_t result, hoursAfter, minutesAfter;
        std::string line2;
    };
    const std::vector<Case> cases = {
        {"23:60 with the end of the day allowed", true, 23, 59, {KEY_RIGHT, KEY_UP, KEY_RIGHT}, 1, 23, 60, "24:00"},
        {"22 hours stop at 59", true, 22, 59, {KEY_RIGHT, KEY_UP, KEY_RIGHT}, 1, 22, 59, "22:59"},
        {"without it 59 is the end", false, 23, 59, {KEY_RIGHT, KEY_UP, KEY_ENTER}, 1, 23, 59, "23:59"},
        {"Esc on the minutes goes back to the hours", false, 8, 30,
         {KEY_RIGHT, KEY_ESC, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_RIGHT}, 1, 9, 29, "09:29"},
        {"Esc on the hours", false, 8, 30, {KEY_UP, KEY_ESC}, 0, 8, 30, "09:30"},
    };
    // The fourth row traced: Right to the minutes, Esc back to the hours, Up to 9, Right, Down to
    // 29, Right ends with 09:29.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        editorFlags.allowMinute60 = c.minute60;
        uint8_t h = c.hours, m = c.minutes, result = 77;
        runWithKeys(c.keys, [&] {
            // The prompt is printed before editTime is called; "  :" leaves two cells for the
            // hours ahead of the colon.
            printText(lcd("\fStart\n  :"));
            result = editTime(0x40, h, m, 0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(h, c.hoursAfter);
        EXPECT_EQ(m, c.minutesAfter);
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

// enterTime starts from the 00:01 passed in. Enter on the hours moves to the minutes like Right,
// and Enter there stores; Down at 0 hours stays at 0 rather than wrapping. Esc on the minutes and
// then on the hours returns false and leaves h and m as they were, though Up had made the hours 1.
TEST_F(EditorTest, EnterTime) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool stored;
        uint8_t hours, minutes;
    };
    const std::vector<Case> cases = {
        {"both fields", {KEY_UP, KEY_RIGHT, KEY_UP, KEY_UP, KEY_ENTER}, true, 1, 3},
        {"Esc on the minutes, then on the hours", {KEY_UP, KEY_RIGHT, KEY_UP, KEY_ESC, KEY_ESC}, false, 0, 1},
        {"hours at most 23", {KEY_DOWN, KEY_ENTER, KEY_ENTER}, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        uint8_t h = 0, m = 1;
        bool stored = false;
        runWithKeys(c.keys, [&] { stored = enterTime(lcd("\fWie lange entl.?\n00:01 Std:Min"), h, m); });
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.minutes);
        EXPECT_EQ(displayLine(1), "Wie lange entl.?");
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

// kind 0 is the device name, 1 the area code, 2 the phone number. Up and Down turn the character
// under the cursor, Right and Enter move on, and moving past the last character stores and returns
// 1. Esc goes back one character and from the first leaves with 0, writing nothing. Characters
// outside the kind's set come back as spaces: "Testbad " confirmed is stored as "T" and seven
// spaces. A key string made of four KEY_UP is one entry, so four steps arrive together.
TEST_F(EditorTest, EditText) {
    struct Case {
        const char* name;
        int kind;
        std::string before;
        std::vector<std::string> keys;
        uint8_t result;
        std::string after;  // the controller's text afterwards
        const char* tone;
    };
    const std::vector<Case> cases = {
        {"name changed and stored", 0, "TESTBAD ", {KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT,
         KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 1, "UESTBAD ", "changed"},
        {"left from the third character after a change", 0, "TESTBAD ",
         {KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_ESC, KEY_ESC, KEY_ESC}, 0, "TESTBAD ", "discard"},
        {"left unchanged", 0, "TESTBAD ", {KEY_RIGHT, KEY_ESC, KEY_ESC}, 0, "TESTBAD ", "cancel"},
        {"lower-case letters are not in the set", 0, "Testbad ", std::vector<std::string>(8, KEY_ENTER), 1,
         "T       ", "changed"},
        {"all confirmed unchanged", 2, "0123456789  ", std::vector<std::string>(12, KEY_ENTER), 1, "0123456789  ",
         "stored"},
        {"Z up is [ (shown as Ä), then ] and space", 0, "Z       ", {KEY_UP + KEY_UP + KEY_UP + KEY_UP, KEY_ENTER,
         KEY_ESC, KEY_ESC}, 0, "Z       ", "discard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setText(c.kind == 0 ? sim::TextBlock::DeviceName : c.kind == 1 ? sim::TextBlock::AreaCode
                                                                                     : sim::TextBlock::PhoneNumber,
                             c.before);
        // 77 matches neither result, so a missing assignment fails.
        uint8_t result = 77;
        runWithKeys(c.keys, [&] { result = editText(c.kind, lcd("\fName")); });
        EXPECT_EQ(result, c.result);
        const std::string after = controller().text(c.kind == 0 ? sim::TextBlock::DeviceName
                                                    : c.kind == 1 ? sim::TextBlock::AreaCode
                                                                  : sim::TextBlock::PhoneNumber);
        // Only as many bytes as the expected text has are compared.
        EXPECT_EQ(after.substr(0, c.after.size()), c.after);
        EXPECT_EQ(tonesBut("click"), std::vector<std::string>{c.tone});
        EXPECT_FALSE(keyboardState.rightIsEnter);
    }
}

// Keys traced: Enter opens the outer item, Enter the inner one and with it the editor, Up turns
// 260 into 265, and the hotkey h ends the editor with the discard tone. Both menus then return
// MENU_NONE without another key, and the main menu opens straight on the hotkey's branch. Register
// 11 must still hold 260, with no register write on the line.
TEST_F(EditorTest, AHotkeyEndsAnEditorTwoMenusDeepWithoutWriting) {
    fresh();
    controller().setRegister(11, 260);
    std::vector<int> outer, inner;
    uint8_t main = 77;
    // As a branch runs them: each menu until Esc, the editor behind the item.
    runWithKeys({KEY_ENTER, KEY_ENTER, KEY_UP, "h"}, [&] {
        for (;;) {
            outer.push_back(selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("AUSSEN_Innen")));
            if (outer.back() == MENU_NONE) break;
            for (;;) {
                inner.push_back(selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("INNEN_Wert")));
                if (inner.back() == MENU_NONE) break;
                editRegisterValue(50, 450, 11);
            }
        }
        main = selectMenu(0, MENU_NONE, MENU_NAVIGATION, mainMenuSpec());
    });
    EXPECT_EQ(outer, (std::vector<int>{0, MENU_NONE}));
    EXPECT_EQ(inner, (std::vector<int>{0, MENU_NONE}));
    EXPECT_EQ(main, 2) << "the main menu opens the hotkey's branch";
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(controller().reg(11), 260);
    EXPECT_EQ(tonesBut("click"), (std::vector<std::string>{"confirm", "confirm", "discard", "hotkey"}));
}

// Counted by a captureless lambda set as the hook, so the count lives at namespace scope.
int infoScreens = 0;

// The Info key i comes first, then Enter. Where Info is allowed and a prompt is given, the Info
// screen opens once and the editor goes on, so Enter still confirms with 1; without a prompt it
// never opens. In the time field a refused i acts as Esc and returns 0. infoAllowed must end as
// the row set it.
TEST_F(EditorTest, InfoKeyOpensTheInfoScreenOnlyWhereAllowed) {
    struct Case {
        const char* name;
        bool allowed;
        std::string prompt;
        bool timeField;
        int infoScreens;
        uint8_t result;
    };
    const std::vector<Case> cases = {
        {"allowed", true, "\fWert\n\t", false, 1, 1},
        {"not allowed", false, "\fWert\n\t", false, 0, 1},
        {"no prompt: never", true, "", false, 0, 1},
        {"time field, allowed", true, "", true, 1, 1},
        {"time field, not allowed: Esc", false, "", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        keyboardState.infoAllowed = c.allowed;
        infoScreens = 0;
        terminalHooks.infoScreen = [] { ++infoScreens; };
        uint8_t value = 5, other = 0, result = 77;
        runWithKeys({"i", KEY_ENTER}, [&] {
            result = c.timeField ? editTimeField(0, 3, 0, 23, value, other) : editByte(0, 0, 59, value, lcd(c.prompt));
        });
        EXPECT_EQ(infoScreens, c.infoScreens);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(keyboardState.infoAllowed, c.allowed) << "restored";
    }
}

// Filled by a captureless hook, hence at namespace scope.
std::vector<std::string> cursorCells;

// Each run steps a space-filled text once round its character set and records, through the
// periodic hook, the cell under the cursor whenever it changes; a space shows there as _. The step
// count comes from oem(), where each umlaut is one byte: "_0123456789_" gives 11 steps, the letter
// set 30.
TEST_F(EditorTest, CharacterSetsCycle) {
    struct Case {
        int kind;
        std::string upwards;  // as shown under the cursor, from a space round to a space
    };
    const std::vector<Case> cases = {
        {1, "_!,0123456789_"},
        {2, "_0123456789_"},
        {0, "_ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        for (bool down : {false, true}) {
            fresh();
            controller().setText(c.kind == 0   ? sim::TextBlock::DeviceName
                                 : c.kind == 1 ? sim::TextBlock::AreaCode
                                               : sim::TextBlock::PhoneNumber,
                                 std::string(12, ' '));
            // The character under the cursor, each time the editor turns.
            cursorCells.clear();
            terminalHooks.periodicTasks = [] {
                const std::string cell = cells(12, 8, 1);
                if (cursorCells.empty() || cursorCells.back() != cell) cursorCells.push_back(cell);
            };
            const size_t steps = oem(c.upwards).size() - 1;
            std::vector<std::string> keys(steps, down ? KEY_DOWN : KEY_UP);
            keys.push_back(KEY_ESC);
            runWithKeys(keys, [&] { editText(c.kind, ""); });
            std::string seen;
            for (const std::string& cell : cursorCells) seen += cell;
            std::string expected = c.upwards;
            if (down) {
                // The same set, the other way round.
                const std::string oemUp = oem(c.upwards);
                // Reversed in the code page, one byte a character, and only then turned into
                // UTF-8; reversing the UTF-8 string would split the two-byte umlauts.
                expected = cp437ToUtf8(std::string(oemUp.rbegin(), oemUp.rend()));
            }
            EXPECT_EQ(seen, expected) << (down ? "down" : "up");
            EXPECT_EQ(commandsSent(REDRAWN), static_cast<long>(steps)) << "one redraw command a step";
        }
    }
}

TEST_F(EditorTest, TimeFieldTakesTheStoredByteAsSigned) {
    // A byte above 127 is negative: below any minimum, so the field starts
    // at its minimum, not at its maximum.
    struct Case {
        uint8_t stored;
        int8_t min, max;
        uint8_t confirmed;
    };
    const std::vector<Case> cases = {
        {200, 0, 23, 0}, {128, 0, 23, 0}, {255, 5, 23, 5}, {127, 0, 23, 23}, {24, 0, 23, 23}, {240, 0, 59, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored) + ", limits " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        fresh();
        uint8_t value = c.stored;
        // The time's other field, passed along but not the one edited.
        const uint8_t other = 30;
        uint8_t result = 77;
        runWithKeys({KEY_ENTER}, [&] { result = editTimeField(0, 3, c.min, c.max, value, other); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(value, c.confirmed);
    }
}

}  // namespace
