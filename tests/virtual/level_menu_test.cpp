// The Niveauregler branch against the simulated controller: the fill-time
// error offer, each entry's path and what it leaves in the controller, the
// live sensitivity editor, and filling with every way it ends.
#include "session/controller_status.h"
#include "settings/level_menu.h"
#include "support/branch_fixture.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_UP;

// Command words as the simulated controller records them; a completed filling is expected to send
// the reset, then start, then stop.
constexpr uint16_t FILL_START = 0x1B01;
constexpr uint16_t FILL_STOP = 0x1B00;
constexpr uint16_t RESET_FILL_TIME_ERROR = 0x3A00;

// One-letter aliases keep the case tables short; a concatenation such as D + D is one scripted
// step that carries two key presses.
const std::string E = KEY_ENTER;
const std::string D = KEY_DOWN;
const std::string U = KEY_UP;
const std::string X = KEY_ESC;

class LevelMenuTest : public BranchTest {
protected:
    // Feeds the scripted keys to runLevelControlMenu through the fixture's runWithKeys.
    int runBranch(const std::vector<std::string>& keys) { return runWithKeys(keys, runLevelControlMenu); }
    // Schedules each key string 1000 ms after the previous one, starting at first, so keys[3]
    // lands at first + 3000; the timing tests use this spacing to place the start of a filling
    // near 5 s.
    void keysFrom(uint64_t first, const std::vector<std::string>& keys) {
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(first + 1000 * i, keys[i]);
    }
};

// The case data show the error as part of register 164: answering Ja turns 0x4003 into 0x0003, and
// a register already at 0x0003 skips the question; Nein is the preselected answer, so a plain
// Enter declines and Ja lies one step down.
TEST_F(LevelMenuTest, FillTimeErrorOffer) {
    struct Case {
        const char* name;
        uint16_t level;
        std::vector<std::string> keys;
        bool asked;
        std::vector<uint16_t> commands;
        uint16_t levelAfter;
    };
    const std::vector<Case> cases = {
        {"Nein: nothing sent, the menu opens", 0x4003, {E, X}, true, {}, 0x4003},
        {"Ja resets the error", 0x4003, {D, E, X}, true, {RESET_FILL_TIME_ERROR}, 0x0003},
        {"no error: no question", 0x0003, {X}, false, {}, 0x0003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Each case starts from a fresh fixture, so commands() holds only what this run sent.
        controller().setRegister(164, c.level);
        EXPECT_EQ(runBranch(c.keys), -1);
        EXPECT_EQ(everShown("Füllzeitfehler"), c.asked);
        // The branch menu must open whichever way the question was answered, or when it was
        // skipped.
        EXPECT_TRUE(everShown("NIVEAUREGLER"));
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(164), c.levelAfter);
    }
}

// The lists of register 164: path from the branch menu → command, field kept.
TEST_F(LevelMenuTest, LevelSettingsLists) {
    // Every path sends exactly one command, and levelAfter is the register as the simulator
    // applies that command; for example, topping-up on turns 0x0702 into 0x0703 with 0x2D01, and
    // off reverses it with 0x2D00.
    struct Case {
        const char* name;
        uint16_t level;
        std::vector<std::string> keys;  // from the branch menu, ending there
        std::vector<uint16_t> commands;
        uint16_t levelAfter;
    };
    const std::vector<Case> cases = {
        {"topping-up on", 0x0702, {E, D, E}, {0x2D01}, 0x0703},
        {"topping-up off", 0x0703, {E, U, E}, {0x2D00}, 0x0702},
        {"topping-up left with Esc", 0x0703, {E, U, X}, {}, 0x0703},
        {"type Lumo + Brek", 0x0703, {D + D, E, D, E}, {0x2E04}, 0x0705},
        {"type surge tank", 0x0703, {D + D, E, U + U, E}, {0x2E06}, 0x0707},
        {"no level control", 0x0707, {D + D, E, D, E}, {0x2E00}, 0x0701},
        {"fill-time stop", 0x0703, {U + U, E, D, E}, {0x3308}, 0x070B},
        {"fill-time stop off", 0x070B, {U + U, E, D, E}, {0x3300}, 0x0703},
        {"overfill alarm", 0x0703, {U, E, D, E}, {0x3410}, 0x0713},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(164, c.level);
        // The appended Esc leaves the branch once each path has returned to the branch menu.
        std::vector<std::string> keys = c.keys;
        keys.push_back(X);
        EXPECT_EQ(runBranch(keys), -1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(164), c.levelAfter);
        // The settings in these lists go out only as commands, never as register writes.
        EXPECT_TRUE(writes().empty());
    }
}

TEST_F(LevelMenuTest, ExpertEntriesOnlyInTheExpertMode) {
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert" : "simple");
        // The two passes differ only in whether the EXPERT flag is set in the mode argument.
        fresh(4, 20, expert ? EXPERT | KEY_SOUNDS : KEY_SOUNDS);
        // Up from the first entry: the last one offered.
        EXPECT_EQ(runBranch({U, E, X, X}), -1);
        // In expert mode the last entry is the overfill alarm; in simple mode it is Bad füllen,
        // whose full-pool question shows instead.
        EXPECT_EQ(everShown("Überfüllalarm"), expert);
        EXPECT_EQ(everShown("Bad ist voll"), !expert) << "Bad füllen, on a pool that reports full";
    }
}

// Einstellungen: register 166 written whole, the S1S2max time by command.
TEST_F(LevelMenuTest, Times) {
    struct Case {
        const char* name;
        uint8_t reg;
        uint16_t before;
        std::vector<std::string> keys;  // from the settings list, ending there
        std::vector<std::pair<uint8_t, uint16_t>> writes;
        std::vector<uint16_t> commands;
        uint16_t after;
        const char* shown;  // line 2 while editing, or nullptr
    };
    // Register 166 keeps the max fill time in its low byte and the S1max run in its high byte:
    // 0x0A3C shows 060 and after Up is written as 0x0A3D with 061. Both values stop at 240 (0xF0),
    // going below 1 shows --- and stores 0, and Esc still writes the register back unchanged.
    const std::vector<Case> cases = {
        {"max fill time up", 166, 0x0A3C, {E, U, E}, {{166, 0x0A3D}}, {}, 0x0A3D, "zeit 061 Min"},
        {"max fill time at most 240", 166, 0x0AF0, {E, U, E}, {{166, 0x0AF0}}, {}, 0x0AF0, "zeit 240 Min"},
        {"max fill time off below 1", 166, 0x0A01, {E, D, E}, {{166, 0x0A00}}, {}, 0x0A00, "zeit --- Min"},
        {"max fill time from off to 1", 166, 0x0A00, {E, U, E}, {{166, 0x0A01}}, {}, 0x0A01, "zeit 001 Min"},
        {"Esc writes back unchanged", 166, 0x0A3C, {E, U, X}, {{166, 0x0A3C}}, {}, 0x0A3C, nullptr},
        {"forced run at S1max", 166, 0x0A3C, {D, E, U, E}, {{166, 0x0B3C}}, {}, 0x0B3C, "S1max 011 Min"},
        {"forced run at S1max at most 240", 166, 0xF03C, {D, E, U, E}, {{166, 0xF03C}}, {}, 0xF03C, nullptr},
        {"forced run at S1S2max by command", 167, 0x0500, {D + D, E, U, E}, {}, {0x3201}, 0x0501,
         "S1S2max 001 Min"},
        {"S1S2max at most 240", 167, 0x05F0, {D + D, E, U, E}, {}, {0x32F0}, 0x05F0, nullptr},
        {"S1S2max sent after Esc too", 167, 0x050A, {D + D, E, U, X}, {}, {0x320A}, 0x050A, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        realPeriodicTasks();
        controller().setRegister(c.reg, c.before);
        // D + D + D reaches Einstellungen from the branch menu, and the two trailing Esc leave the
        // settings list and then the branch.
        std::vector<std::string> keys = {D + D + D, E};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.insert(keys.end(), {X, X});
        EXPECT_EQ(runBranch(keys), -1);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(c.reg), c.after);
        // Cases with nullptr skip the display check.
        if (c.shown) {
            EXPECT_TRUE(displayShowed(c.shown)) << c.shown;
        }
    }
}

TEST_F(LevelMenuTest, SensitivityIsSentLiveAndRestoredOnEsc) {
    struct Case {
        const char* name;
        uint8_t before;
        std::vector<std::string> keys;  // in the editor
        const char* shown;              // the value as it last stood on line 2
        std::vector<uint16_t> commands;
        uint8_t after;
        const char* tone;
    };
    // Raw values 0 to 10 show as -5 to +5, with 5 as neutral. Each step sends 0x2Fnn with the new
    // raw value at once, and a step past either end sends the end value again. Esc resends the
    // value read on entry only when the current value differs. Raw values of 11 to 15 show as +5,
    // and a step down from them starts at 10, so 12 goes to 9. The tones are confirm for Enter
    // without a change, changed after a step or a clamp, discard for Esc that restores, and leave
    // for Esc with nothing to restore.
    const std::vector<Case> cases = {
        {"10 is +5", 10, {E}, "Niveaur. +5", {}, 10, "confirm"},
        {"0 is -5", 0, {E}, "Niveaur. -5", {}, 0, "confirm"},
        {"5 is neutral", 5, {E}, "Niveaur.  0", {}, 5, "confirm"},
        {"steps go out at once, Enter keeps them", 5, {U, U, E}, "Niveaur. +2", {0x2F06, 0x2F07}, 7, "changed"},
        {"Esc restores the value on entry", 5, {U, U, X}, "Niveaur. +2", {0x2F06, 0x2F07, 0x2F05}, 5, "discard"},
        {"down below neutral", 3, {D, E}, "Niveaur. -3", {0x2F02}, 2, "changed"},
        {"10 is the top", 9, {U, U, E}, "Niveaur. +5", {0x2F0A, 0x2F0A}, 10, "changed"},
        {"0 is the bottom", 1, {D, D, E}, "Niveaur. -5", {0x2F00, 0x2F00}, 0, "changed"},
        {"back where it was: nothing to restore", 5, {U, D, X}, "Niveaur.  0", {0x2F06, 0x2F05}, 5, "leave"},
        // Four bits can hold more than the scale: the first pass clamps.
        {"15 stands at the top", 15, {E}, "Niveaur. +5", {}, 15, "changed"},
        {"11: Esc restores what was read", 11, {X}, "Niveaur. +5", {0x2F0B}, 11, "discard"},
        {"12: a step down goes from the top", 12, {D, E}, "Niveaur. +4", {0x2F09}, 9, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        realPeriodicTasks();
        // The sensitivity sits in the high byte, and 0x0A fills the low byte so the check below
        // can show the edit leaves it alone.
        controller().setRegister(167, static_cast<uint16_t>(c.before << 8 | 0x0A));
        // Einstellungen, then up to Empfindlichkeit.
        std::vector<std::string> keys = {D + D + D, E, U, E};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.insert(keys.end(), {X, X});
        EXPECT_EQ(runBranch(keys), -1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(167), static_cast<uint16_t>(c.after << 8 | 0x0A)) << "the other fields stay";
        EXPECT_TRUE(displayShowed("Empfindlichkeit"));
        // The last value the editor showed.
        std::string last;
        // Keeps the 11-character value part of the last line that starts with "Niveaur.".
        for (const std::string& line : displayed)
            if (line.rfind("Niveaur.", 0) == 0) last = line.substr(0, 11);
        EXPECT_EQ(last, c.shown);
        // Clicks are filtered out, and the first two remaining tones belong to the Enter presses
        // that open Einstellungen and Empfindlichkeit, so index 2 is the editor's own.
        const std::vector<std::string> tones = tonesBut("click");
        ASSERT_GE(tones.size(), 3u);
        EXPECT_EQ(tones[2], c.tone) << "after the two menus' Enter";
    }
}

TEST_F(LevelMenuTest, ASensitivityStepGoesOutWithoutWaitingForEnter) {
    fresh();
    realPeriodicTasks();
    controller().setRegister(167, 0x0500);
    // The fifth key, Up, lands at 5000 ms, and its command must go out within 300 ms, long before
    // the first Esc at 30000.
    keysFrom(1000, {D + D + D, E, U, E, U});
    virt::keysAt(30000, X);
    virt::keysAt(31000, X);
    virt::keysAt(32000, X);
    EXPECT_EQ(runOnPanel(runLevelControlMenu), -1);
    const uint64_t sent = timeOfCommand(0x2F06);
    ASSERT_NE(sent, 0u);
    EXPECT_GE(sent, 5000u);
    EXPECT_LT(sent, 5300u);
    // The Esc at 30000 resends 0x2F05, the value on entry; the other two leave the editor and the
    // branch.
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x2F06, 0x2F05})) << "restored by the Esc 25 s later";
}

// Entry 1: what comes before the fill time is asked, and the time written.
TEST_F(LevelMenuTest, Filling) {
    struct Case {
        const char* name;
        uint16_t level, modes;
        std::vector<std::string> keys;  // after choosing the entry
        bool fullAsked;
        uint16_t seconds;  // written to register 38 first; 0: no filling
    };
    // The fill time starts at 0:01 and Enter moves on through the fields. A time of 0:00 is raised
    // to one minute, and eighteen Up presses give 18:00, which would be 64800 s but is written as
    // 64799. A full pool (0x0103) asks with an alarm: Enter declines at once, while Down then
    // Enter fills anyway. Bit 0x8000 in register 4 makes the entry do nothing.
    const std::vector<Case> cases = {
        {"0:00 fills one minute", 0x0002, 0x0000, {D, E, D, E}, false, 60},
        {"0:01", 0x0002, 0x0000, {E, E}, false, 60},
        {"18:00 and more", 0x0002, 0x0000, {U + U + U + U + U + U + U + U + U + U + U + U + U + U + U + U + U + U, E,
         D, E}, false, 64799},
        {"full pool: not filled", 0x0103, 0x0000, {E}, true, 0},
        {"full pool: filled all the same", 0x0103, 0x0000, {D, E, E, E}, true, 60},
        {"no level control: no question", 0x0101, 0x0000, {E, E}, false, 60},
        {"switched off: silently nothing", 0x0002, 0x8000, {}, false, 0},
        {"Esc at the fill time", 0x0002, 0x0000, {X}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        realPeriodicTasks();
        controller().setRegister(164, c.level);
        controller().setRegister(4, c.modes);
        // D then E chooses entry 1 from the branch menu.
        std::vector<std::string> keys = {D, E};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keysFrom(1000, keys);
        virt::keysAt(30000, X);  // stops a filling that still runs
        virt::keysAt(31000, X);
        EXPECT_EQ(runOnPanel(runLevelControlMenu), -1);
        EXPECT_EQ(displayShowed("Bad ist voll"), c.fullAsked);
        EXPECT_EQ(played("alarm"), c.fullAsked);
        if (c.seconds == 0) {
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(commands(), std::vector<uint16_t>{});
            continue;
        }
        // A filling writes its seconds to register 38 and writes 0 there once it stops.
        EXPECT_EQ(writes(), (std::vector<std::pair<uint8_t, uint16_t>>{{38, c.seconds}, {38, 0}}));
        EXPECT_EQ(commands(), (std::vector<uint16_t>{RESET_FILL_TIME_ERROR, FILL_START, FILL_STOP}));
        EXPECT_FALSE(controller().filling());
        EXPECT_EQ(controller().reg(38), 0);
    }
}

// Every way a filling ends: Esc, its time, an electrode fault.
uint64_t faultFrom = 0;
// The periodic hook below is a captureless lambda, so the case's fault time and its controller
// reach it through these file-scope variables.
sim::Controller* levelController = nullptr;

TEST_F(LevelMenuTest, FillingStops) {
    struct Case {
        const char* name;
        uint16_t level;
        uint64_t faultAt;  // the electrode fault comes up then; 0 never
        uint64_t escAt;
        // These bound the window for the FILL_STOP time; with the filling starting near 5000 ms
        // and one minute set, time-up expects the stop between 63500 and 67000.
        uint64_t stopAfter, stopBefore;
        bool timeShown;  // the time left showed on line 2
    };
    // The filling starts at about 5 s.
    const std::vector<Case> cases = {
        {"Esc stops at once", 0x0002, 0, 20000, 20000, 20300, true},
        {"time up", 0x0002, 0, 90000, 63500, 67000, true},
        {"electrode fault", 0x0002, 15000, 90000, 15000, 16500, true},
        {"a fault without level control does not stop it", 0x0000, 15000, 20000, 20000, 20300, true},
        {"level lamp not green: no time shown", 0x0042, 0, 20000, 20000, 20300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        realPeriodicTasks();
        controller().setRegister(164, c.level);
        faultFrom = c.faultAt;
        levelController = &controller();
        // Replaces the periodic hook: it records the display, ORs 0x1000 into register 164 once
        // faultFrom has passed, and then runs the normal timed activities. The 0x0000 case shows
        // the fault stops nothing without level control.
        terminalHooks.periodicTasks = [] {
            recordDisplay();
            if (faultFrom && virt::now() >= faultFrom)
                levelController->setRegister(164, static_cast<uint16_t>(levelController->reg(164) | 0x1000));
            handle_timed_activities();
        };
        keysFrom(1000, {D, E, E, E});  // 0:01
        virt::keysAt(c.escAt, X);
        // The second Esc leaves the branch after the first has ended the filling screen.
        virt::keysAt(c.escAt + 1000, X);
        EXPECT_EQ(runOnPanel(runLevelControlMenu), -1);
        const uint64_t stop = timeOfCommand(FILL_STOP);
        ASSERT_NE(stop, 0u);
        EXPECT_GE(stop, c.stopAfter);
        EXPECT_LT(stop, c.stopBefore);
        EXPECT_EQ(controller().reg(38), 0);
        EXPECT_FALSE(controller().filling());
        EXPECT_TRUE(displayShowed("Fülle noch"));
        // The time left reads 00:00:5x only in the first seconds of a one-minute filling; with
        // 0x0042 dashes show instead.
        EXPECT_EQ(displayShowed("00:00:5"), c.timeShown);
        if (!c.timeShown) {
            EXPECT_TRUE(displayShowed("--:--:-- [ESC]"));
        }
    }
}

}  // namespace
