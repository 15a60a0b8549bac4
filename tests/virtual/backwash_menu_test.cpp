// The Rückspülung branch against the simulated controller: each entry's path
// through the menus and what it leaves in the controller (registers,
// commands, clock memory), the refusals, draining with its valve wait and
// its stop, and the backwash-day settings.
#include "link/transactions.h"
#include "monitor/periodic_tasks.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "settings/backwash_menu.h"
#include "support/display_log.h"
#include "support/tone_log.h"
#include "support/branch_fixture.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/front_panel.h"
#include "panel/hooks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_RIGHT;
using virt::KEY_UP;
// A multi-step key for the time fields. In DrainTimes, three of these plus two KEY_UP reach hour
// 17, and six from the preset minute 1 plus one KEY_DOWN reach minute 30, so the cases expect
// steps of five.
const std::string PAGE_UP = "\xE0\x49";

// Command words that commands() records and timeOfCommand() looks up for the start and the stop of
// draining.
constexpr uint16_t START_DRAINING = 0x1800;
constexpr uint16_t STOP_DRAINING = 0x1500;

// Joins n copies of a key into one string, so that a single keysAt event carries several
// keystrokes; n of zero or less gives an empty string, and the event sends nothing.
std::string repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// The simulated valve: it answers, moves for a while after the test began
// and then reports its position valid, or never does.
struct Valve {
    // Until this virtual time, register 5's high byte reports the whole seconds of movement left.
    uint64_t movingUntil = 0;  // ms
    uint64_t validFrom = 0;    // ms; 0: never valid
    // When true, register 3 carries 0x4000. The refusal cases write 0x8000 without it as "no valve
    // answer".
    bool answers = true;
};
// These are file-level because the periodic-task lambdas capture nothing. simulatedValve must set
// both before moveValve runs, since moveValve dereferences valveController.
Valve valve;
sim::Controller* valveController = nullptr;

// Runs on every periodic task and rewrites registers 5 and 3 from the current virtual time. The
// seconds left are rounded up: with movingUntil 14000 and now 12300, (1700 + 999) / 1000 gives 2,
// stored as 0x0200. Register 3 gets 0x4000 while the valve answers, plus 0x8000 once validFrom is
// reached. A validFrom of 0 never sets that bit.
void moveValve() {
    const uint64_t now = virt::now();
    const uint16_t left = now < valve.movingUntil ? static_cast<uint16_t>((valve.movingUntil - now + 999) / 1000) : 0;
    valveController->setRegister(5, static_cast<uint16_t>(left << 8));
    const bool valid = valve.validFrom != 0 && now >= valve.validFrom;
    valveController->setRegister(3, static_cast<uint16_t>((valve.answers ? 0x4000 : 0) | (valid ? 0x8000 : 0)));
}

// Adds the simulated valve and a shortcut that runs the Rückspülung branch with keys one second
// apart, starting at 1 s.
class BackwashMenuTest : public BranchTest {
protected:
    // Copies the valve and binds it to this test's controller. Each periodic task then records the
    // display, updates the valve registers and only then runs the program's timed activities, so
    // the program reads registers that match the current time.
    void simulatedValve(const Valve& v) {
        valve = v;
        valveController = &controller();
        realPeriodicTasks();
        terminalHooks.periodicTasks = [] {
            recordDisplay();
            moveValve();
            handle_timed_activities();
        };
    }
    int runBranch(const std::vector<std::string>& keys) { return runWithKeys(keys, runBackwashMenu); }
};

// Entry 0: the mode list, the refusals of a Start and the week restart.
TEST_F(BackwashMenuTest, BackwashModeAndTheManualStart) {
    // One start of the mode list: the controller registers 3 and 4 and clock byte 60 before the
    // run, the keys, and what the controller and screen must show afterwards.
    struct Case {
        const char* name;
        uint16_t reg3, reg4;
        uint8_t clock60;
        std::vector<std::string> keys;
        std::vector<uint16_t> commands;
        uint8_t clock60After;
        const char* markedAfter;  // the mark shown when the list reopens
        std::vector<const char*> neverMarked;
        bool alarm;
        const char* notice;  // line 2 of the notice that tells why, or nullptr
    };
    // Enter opens the mode list, Down or Up picks an entry, Enter sends it, and two Escs leave.
    // Each refused Start has one more Enter to close its notice. Only the Start that restarts the
    // weeks changes clock byte 60, from 0x31 to 0x33; with 0x80 it stays as it was.
    const std::vector<Case> cases = {
        {"Aus", 0xC000, 0x0000, 0x00, {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC}, {0x0740}, 0x00, "*Aus",
         {"*Start"}, false, nullptr},
        {"Auto from Aus", 0xC000, 0x0040, 0x00, {KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ESC, KEY_ESC}, {0x0700}, 0x00,
         "*Auto", {"*Start"}, false, nullptr},
        {"Start restarts the weeks, reopens on Auto", 0xC000, 0x0040, 0x31,
         {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC}, {0x0780}, 0x33, "*Auto", {"*Start"}, false, nullptr},
        {"Start every week: clock untouched", 0xC000, 0x0040, 0x80, {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC},
         {0x0780}, 0x80, "*Auto", {"*Start"}, false, nullptr},
        {"Start while switched off: nothing sent", 0xC000, 0x8040, 0x31,
         {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC}, {}, 0x31, "*Aus", {"*Start", "*Auto"}, true,
         "ausgeschaltet !"},
        {"Start without a valve answer: nothing sent", 0x8000, 0x0040, 0x31,
         {KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC}, {}, 0x31, "*Aus", {"*Start", "*Auto"}, false,
         "überprüfen!"},
    };
    // Each case starts over with fresh() before its registers and clock byte are set. SCOPED_TRACE
    // names the case in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(3, c.reg3);
        controller().setRegister(4, c.reg4);
        controller().setClockByte(60, c.clock60, 0);
        // Every run of the branch in this file is expected to end with -1 after its final Esc
        // keys.
        EXPECT_EQ(runBranch(c.keys), -1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().clockByte(60, virt::now()), c.clock60After);
        EXPECT_TRUE(everShown(c.markedAfter));
        for (const char* mark : c.neverMarked) EXPECT_FALSE(everShown(mark)) << mark;
        // Only the refusal while switched off plays the alarm. A missing valve answer shows its
        // notice silently.
        EXPECT_EQ(played("alarm"), c.alarm);
        if (c.notice) {
            EXPECT_TRUE(everShown(c.notice));
        }
        // A sent mode stays in the controller: register 4's bits 0xC0 must equal the last
        // command's. 0x0740 leaves 0x40, and 0x0780 leaves 0x80.
        if (!c.commands.empty()) {
            EXPECT_EQ(controller().reg(4) & 0xC0, c.commands.back() & 0xC0) << "kept";
        }
    }
}

// Entry 1: the drain time written to register 38, the start and the stop.
TEST_F(BackwashMenuTest, DrainTimes) {
    // hours and minutes are each one key event, possibly several keystrokes built with repeat.
    // seconds is the value expected in register 38. For example, 1:30 gives 3600 + 1800 = 5400,
    // and 17:59 gives 61200 + 3540 = 64740. 18:00 and 23:59 both give 64799, the largest value
    // written, and 0:00 still drains for 60 s.
    struct Case {
        const char* name;
        std::string hours, minutes;  // steps in the two fields
        uint16_t seconds;
    };
    const std::vector<Case> cases = {
        {"0:00 drains one minute", KEY_DOWN, KEY_DOWN, 60},
        {"0:01", "", "", 60},
        {"1:30", KEY_UP, repeat(PAGE_UP, 6) + KEY_DOWN, 5400},
        {"17:59", repeat(PAGE_UP, 3) + KEY_UP + KEY_UP, repeat(PAGE_UP, 12), 64740},
        {"18:00", repeat(PAGE_UP, 3) + repeat(KEY_UP, 3), KEY_DOWN, 64799},
        {"23:59", repeat(PAGE_UP, 5), repeat(PAGE_UP, 12), 64799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        realPeriodicTasks();
        // Down picks the draining entry and Enter opens it. Then come the hour steps and Enter,
        // then the minute steps and Enter, which starts the drain.
        const std::vector<std::string> keys = {KEY_DOWN, KEY_ENTER, c.hours, KEY_ENTER, c.minutes, KEY_ENTER};
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
        // Every time here is at least one minute, so the Esc at 20 s always ends a draining that
        // is still running. The one at 21 s leaves the branch.
        virt::keysAt(20000, KEY_ESC);
        virt::keysAt(21000, KEY_ESC);
        EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
        const auto w = writes();
        // Exactly two writes to register 38: the chosen time at the start and 0 at the stop.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0], (std::pair<uint8_t, uint16_t>{38, c.seconds}));
        EXPECT_EQ(w[1], (std::pair<uint8_t, uint16_t>{38, 0})) << "the end always clears the time";
        EXPECT_EQ(commands(), (std::vector<uint16_t>{START_DRAINING, STOP_DRAINING}));
        EXPECT_FALSE(controller().draining());
    }
}

// The keys set 0:02, a 120 s drain that starts at about 6 s. At 36.5 s about 90 s are left, so
// "00:01:30" must have been shown shortly before the Esc.
TEST_F(BackwashMenuTest, DrainingShowsTheTimeLeftAndStopsAtOnceOnEsc) {
    fresh();
    realPeriodicTasks();
    // 0:02, then Esc 30 s into the draining.
    const std::vector<std::string> keys = {KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ENTER};
    for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
    virt::keysAt(36500, KEY_ESC);
    virt::keysAt(37500, KEY_ESC);
    EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
    EXPECT_TRUE(displayShowed("Wie lange entl.?"));
    EXPECT_TRUE(displayShowed("00:01 Std:Min"));
    EXPECT_TRUE(displayShowed("Entleeren"));
    EXPECT_TRUE(displayShowed("00:01:30 [ESC]")) << "1 min 30 s left at some point; { shows as [";
    // timeOfCommand gives 0 when the command was never sent, so the ASSERT guards the range checks
    // that follow.
    const uint64_t stop = timeOfCommand(STOP_DRAINING);
    ASSERT_NE(stop, 0u);
    EXPECT_GE(stop, 36500u);
    EXPECT_LT(stop, 36500u + 300u) << "the stop follows the key at once";
    EXPECT_EQ(controller().reg(38), 0);
    EXPECT_FALSE(controller().draining());
}

// With 0:01 set at 4 s, the drain must stop on its own about 60 s later, well before the Esc at
// 120 s. That Esc only leaves, as commands() shows no second stop.
TEST_F(BackwashMenuTest, DrainingEndsByItselfWhenTheTimeIsUp) {
    fresh();
    realPeriodicTasks();
    const std::vector<std::string> keys = {KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ENTER};  // 0:01
    for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
    virt::keysAt(120000, KEY_ESC);
    EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
    const uint64_t stop = timeOfCommand(STOP_DRAINING);
    ASSERT_NE(stop, 0u);
    EXPECT_LT(stop, 70000u) << "60 s after the start, not at the Esc";
    EXPECT_EQ(commands(), (std::vector<uint16_t>{START_DRAINING, STOP_DRAINING}));
    // "00:00:01" is the last second of the countdown, shown before the stop.
    EXPECT_TRUE(displayShowed("00:00:01"));
}

// What comes before the drain time is asked.
TEST_F(BackwashMenuTest, DrainRefusalsAndTheLowWaterQuestion) {
    // model selects the controller type for fresh(), and level is written to register 164. The
    // cases differ only in these inputs, registers 3 and 4, and the keys that follow the choice of
    // the entry.
    struct Case {
        const char* name;
        int model;
        uint16_t reg3, reg4, level;
        std::vector<std::string> keys;  // after choosing the entry
        bool asked;                     // "Wenig Wasser im" shown
        const char* notice;             // or nullptr
        bool drains;
        const char* tone;  // played before anything else, or nullptr
    };
    const std::vector<Case> cases = {
        {"switched off: silently nothing", 4, 0xC000, 0x8000, 0x0703, {}, false, nullptr, false, nullptr},
        {"being filled", 4, 0xC000, 0x1000, 0x0703, {KEY_ENTER}, false, "autom. gefüllt!", false, "discard"},
        {"low water, not drained", 4, 0xC000, 0x0000, 0x0602, {KEY_ENTER}, true, nullptr, false, "alarm"},
        {"low water, drained all the same", 4, 0xC000, 0x0000, 0x0602, {KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ENTER},
         true, nullptr, true, "alarm"},
        {"type 6 needs electrode 2", 4, 0xC000, 0x0000, 0x0106, {KEY_ENTER}, true, nullptr, false, "alarm"},
        {"type 6 with electrode 2 wet", 4, 0xC000, 0x0000, 0x0206, {KEY_ENTER, KEY_ENTER}, false, nullptr, true,
         nullptr},
        {"no level control: no question", 4, 0xC000, 0x0000, 0x0000, {KEY_ENTER, KEY_ENTER}, false, nullptr, true,
         nullptr},
        {"model 5 asks nothing of the level", 5, 0xC000, 0x1000, 0x0602, {KEY_ENTER, KEY_ENTER}, false, nullptr, true,
         nullptr},
        {"valve does not answer", 4, 0x0000, 0x0000, 0x0703, {KEY_ENTER}, false, "überprüfen!", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.model);
        realPeriodicTasks();
        controller().setRegister(3, c.reg3);
        controller().setRegister(4, c.reg4);
        controller().setRegister(164, c.level);
        // Down and Enter open draining from the branch menu. Each case's keys follow at one-second
        // steps.
        std::vector<std::string> keys = {KEY_DOWN, KEY_ENTER};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
        // The two Escs come 5 and 6 s after the last key. They leave whatever screen is still
        // open, so every case ends the same way.
        virt::keysAt(1000 * (keys.size() + 5), KEY_ESC);
        virt::keysAt(1000 * (keys.size() + 6), KEY_ESC);
        EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
        EXPECT_EQ(everShown("Wenig Wasser im"), c.asked);
        if (c.notice) {
            EXPECT_TRUE(everShown(c.notice));
        }
        EXPECT_EQ(everShown("Wie lange entl.?"), c.drains);
        EXPECT_EQ(timeOfCommand(START_DRAINING) != 0, c.drains);
        // A refused drain must leave no trace in the controller: no command and no register write.
        if (!c.drains) {
            EXPECT_EQ(commands(), std::vector<uint16_t>{});
            EXPECT_TRUE(writes().empty());
        }
        // Clicks are dropped. tones[0] belongs to the branch menu's Enter, so tones[1] is the
        // first tone the draining entry plays.
        const std::vector<std::string> tones = tonesBut("click");
        // The branch menu's Enter comes first.
        if (c.tone) {
            ASSERT_GE(tones.size(), 2u);
            EXPECT_EQ(tones[1], c.tone);
        }
    }
}

// The valve wait between the start and the countdown.
TEST_F(BackwashMenuTest, ValveWait) {
    // valve is {movingUntil, validFrom, answers}. With the drain starting at about 7 s, a value of
    // 14000 keeps the valve moving for about 7 s. A validFrom of 1 is valid at once, and 0 never
    // is.
    struct Case {
        const char* name;
        Valve valve;
        uint64_t escAt;          // 0: no Esc before the end of the draining
        bool countdownShown;     // "warte noch"
        bool checked;            // "wird überprüft"
        bool alarm;
        bool drainingScreenWaits;  // the draining ran on until the final Esc
    };
    // The drain starts at about 7 s (keys at 1..6 s, then 1 s settling).
    const std::vector<Case> cases = {
        {"position valid already", {0, 1, true}, 0, false, false, false, true},
        {"valve moves, then valid", {14000, 14000, true}, 0, true, false, false, true},
        {"never valid, Esc at the check notice", {11000, 0, true}, 13500, true, false, true, false},
        {"never valid, checked, valid after the check", {0, 15000, true}, 0, false, true, true, true},
        {"stops answering during the check", {0, 0, true}, 0, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        simulatedValve(c.valve);
        // This case needs a valve that changes state during the run. The hook sets answers before
        // each moveValve: true before 12 s, false from then on.
        if (std::string(c.name) == "stops answering during the check") {
            // The valve answers until the check notice, then no more.
            terminalHooks.periodicTasks = [] {
                recordDisplay();
                valve.answers = virt::now() < 12000;
                moveValve();
                handle_timed_activities();
            };
        }
        // Two Ups take the preset minute 1 to 3, a 180 s drain. It is still running at 60 s, so
        // the Esc there stops whatever the valve wait has left running.
        const std::vector<std::string> keys = {KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_UP, KEY_UP, KEY_ENTER};  // 0:03
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
        if (c.escAt) virt::keysAt(c.escAt, KEY_ESC);
        virt::keysAt(60000, KEY_ESC);  // stops a draining that still runs
        virt::keysAt(61000, KEY_ESC);
        EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
        EXPECT_EQ(displayShowed("warte noch"), c.countdownShown);
        EXPECT_EQ(displayShowed("wird überprüft"), c.checked);
        EXPECT_EQ(played("alarm"), c.alarm);
        const uint64_t stop = timeOfCommand(STOP_DRAINING);
        ASSERT_NE(stop, 0u) << "every way out stops the draining";
        // A stop at or after 60 s means the draining screen waited until that Esc. An earlier stop
        // means the run ended at the valve check.
        EXPECT_EQ(stop >= 60000, c.drainingScreenWaits) << stop;
        EXPECT_EQ(controller().reg(38), 0);
        // Seen valid, or the user was told to check it (also when the
        // notice was answered with Esc): the lamp may now show the fault.
        EXPECT_FALSE(controllerStatus.valveCheckPending);
    }
}

// The settings: every entry's path, its register or command, both limits.
TEST_F(BackwashMenuTest, Settings) {
    // reg is the controller register that the entry reads. before and after are its value around
    // the run. writes and commands are all that the run may send.
    struct Case {
        const char* name;
        int model, firmware;
        uint8_t reg;
        uint16_t before;
        std::vector<std::string> keys;  // from the settings list, ending back in it
        std::vector<std::pair<uint8_t, uint16_t>> writes;
        std::vector<uint16_t> commands;
        uint16_t after;  // the register in the controller afterwards
    };
    const std::string E = KEY_ENTER;
    const std::string D = KEY_DOWN;
    const std::string U = KEY_UP;
    const std::string X = KEY_ESC;
    // Register 27's low byte is the backwash time, 1 to 12, for example 0x1E03 to 0x1E04. Its high
    // byte is the rinse: 10 to 120 on model 4 from firmware 20, otherwise capped at 60, as 0x3B
    // goes to 0x3C. Register 41 holds a drain time of 1 to 30 low and a fan time of 2 to 10 high.
    // Register 28's low byte drops below 5 to 0, and rises from 0 to 5. The valve-type command's
    // low byte lands in register 6's high byte: 0x3B04 leaves 0x0400.
    const std::vector<Case> cases = {
        {"backwash time up", 4, 20, 27, 0x1E03, {E, E, U, E, X}, {{27, 0x1E04}}, {}, 0x1E04},
        {"backwash time at most 12", 4, 20, 27, 0x1E0C, {E, E, U, E, X}, {{27, 0x1E0C}}, {}, 0x1E0C},
        {"backwash time at least 1", 4, 20, 27, 0x1E01, {E, E, D, E, X}, {{27, 0x1E01}}, {}, 0x1E01},
        {"Esc writes the register back unchanged", 4, 20, 27, 0x1E03, {E, E, U, X, X}, {{27, 0x1E03}}, {}, 0x1E03},
        {"rinse up to 120 on model 4 from firmware 20", 4, 20, 27, 0x7703, {E, D, E, U + U, E, X}, {{27, 0x7803}},
         {}, 0x7803},
        {"rinse up to 60 on firmware 19", 4, 19, 27, 0x3B03, {E, D, E, U + U, E, X}, {{27, 0x3C03}}, {}, 0x3C03},
        {"rinse up to 60 on model 5", 5, 20, 27, 0x3B03, {E, D, E, U + U, E, X}, {{27, 0x3C03}}, {}, 0x3C03},
        {"rinse at least 10", 4, 20, 27, 0x0B03, {E, D, E, D + D, E, X}, {{27, 0x0A03}}, {}, 0x0A03},
        {"drain time leaves 27 alone", 4, 20, 41, 0x0505, {E, D + D, E, U, E, X}, {{41, 0x0506}}, {}, 0x0506},
        {"drain time at most 30", 4, 20, 41, 0x051D, {E, D + D, E, U + U, E, X}, {{41, 0x051E}}, {}, 0x051E},
        {"drain time at least 1", 4, 20, 41, 0x0502, {E, D + D, E, D + D, E, X}, {{41, 0x0501}}, {}, 0x0501},
        {"fan time at most 10", 4, 20, 41, 0x0905, {E, U, E, U + U, E, X}, {{41, 0x0A05}}, {}, 0x0A05},
        {"fan time at least 2", 4, 20, 41, 0x0305, {E, U, E, D + D, E, X}, {{41, 0x0205}}, {}, 0x0205},
        {"no drain time on firmware 19: down wraps", 4, 19, 27, 0x1E03, {E, D + D, E, U, E, X}, {{27, 0x1E04}}, {},
         0x1E04},
        {"filter hours up, high byte kept", 4, 20, 28, 0x0218, {D, E, E, U, E, X}, {{28, 0x0219}}, {}, 0x0219},
        {"filter hours below 5 are off", 4, 20, 28, 0x0205, {D, E, E, D, E, X}, {{28, 0x0200}}, {}, 0x0200},
        {"filter hours from off to 5", 4, 20, 28, 0x0200, {D, E, E, U, E, X}, {{28, 0x0205}}, {}, 0x0205},
        {"filter hours at most 255", 4, 20, 28, 0x02FF, {D, E, E, U, E, X}, {{28, 0x02FF}}, {}, 0x02FF},
        {"pulse the filter pump", 4, 20, 5, 0x0011, {D + D, E, D, E}, {}, {0x0E80}, 0x0091},
        {"stop pulsing it", 4, 20, 5, 0x0091, {D + D, E, U, E}, {}, {0x0E00}, 0x0011},
        {"pulsing left with Esc", 4, 20, 5, 0x0011, {D + D, E, D, X}, {}, {}, 0x0011},
        {"Besgo piston valve", 5, 20, 6, 0x0800, {U, E, U + U, E}, {}, {0x3B00}, 0x0000},
        {"Astral piston valve", 5, 20, 6, 0x0800, {U, E, U, E}, {}, {0x3B04}, 0x0400},
        {"multiport valve", 5, 20, 6, 0x0000, {U, E, D + D, E}, {}, {0x3B08}, 0x0800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.model, c.firmware);
        controller().setRegister(c.reg, c.before);
        // The branch menu: up from the first entry wraps to Einstellungen.
        std::vector<std::string> keys = {U, E};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        // Each case's keys end back in the settings list, so these two Escs leave the list and
        // then the branch.
        keys.insert(keys.end(), {X, X});
        EXPECT_EQ(runBranch(keys), -1);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(c.reg), c.after);
    }
}

// The valve type is set through the Einstellungen list, and the branch must then offer or hide
// draining to match register 6.
TEST_F(BackwashMenuTest, ValveTypeDecidesWhetherDrainingIsOffered) {
    struct Case {
        const char* name;
        uint16_t reg6;
        std::string steps;
        bool drainHidden;
    };
    const std::vector<Case> cases = {
        {"Besgo", 0x0800, KEY_UP + KEY_UP, true},
        {"Astral", 0x0800, KEY_UP, true},
        {"multiport", 0x0000, KEY_DOWN + KEY_DOWN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(5);
        realPeriodicTasks();
        // drainHidden starts opposite to the expected value, so the check after the run shows that
        // the run itself set it.
        deviceIdentity.drainHidden = !c.drainHidden;
        controller().setRegister(6, c.reg6);
        // Set the type, then step up once from Einstellungen in the branch
        // menu and open what is there.
        virt::keysAt(1000, KEY_UP);
        // Enter opens Einstellungen, Up and Enter open its last entry, the valve type, the steps
        // pick a type, and Enter sends it. Esc returns to the branch menu.
        virt::keysAt(2000, KEY_ENTER);
        virt::keysAt(3000, KEY_UP);
        virt::keysAt(4000, KEY_ENTER);
        virt::keysAt(5000, c.steps);
        virt::keysAt(6000, KEY_ENTER);
        virt::keysAt(7000, KEY_ESC);
        virt::keysAt(8000, KEY_UP);
        virt::keysAt(9000, KEY_ENTER);
        virt::keysAt(10000, KEY_ESC);  // the drain time, or the mode list
        virt::keysAt(11000, KEY_ESC);
        EXPECT_EQ(runOnPanel(runBackwashMenu), -1);
        EXPECT_EQ(deviceIdentity.drainHidden, c.drainHidden);
        EXPECT_EQ(everShown("Wie lange entl.?"), !c.drainHidden);
        EXPECT_EQ(everShown("EINSTELLUNGEN"), true);
    }
}

TEST_F(BackwashMenuTest, ValveTypeOfferedOnModel5Only) {
    // The settings list has three entries on model 4 and four on model 5, with the valve type
    // last. Up from Ventilzeiten shows the filter pump entry on model 4 and the valve type on
    // model 5.
    for (int model : {4, 5}) {
        SCOPED_TRACE("model " + std::to_string(model));
        fresh(model);
        // Up from Ventilzeiten: the last entry the model offers.
        EXPECT_EQ(runBranch({KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_ESC}), -1);
        EXPECT_EQ(everShown("VENTILTYPE"), model == 5);
        EXPECT_EQ(everShown("Filterpumpe"), model != 5);
        // Down from Rücksp. pulsen wraps to Ventilzeiten on model 4.
        fresh(model);
        // Three Downs from Ventilzeiten wrap back to it on model 4 and reach the valve type on
        // model 5.
        EXPECT_EQ(runBranch({KEY_UP, KEY_ENTER, KEY_DOWN + KEY_DOWN + KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_ESC,
                             KEY_ESC}),
                  -1);
        EXPECT_EQ(everShown("VENTILTYPE"), model == 5);
        EXPECT_EQ(everShown("VENTILZEITEN"), model != 5);
    }
}

TEST_F(BackwashMenuTest, SettingsOnlyInTheExpertMode) {
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert" : "simple");
        // The third argument holds the mode flags. Only with EXPERT does Up from the first branch
        // entry land on Einstellungen; otherwise it wraps to draining, which asks for the time.
        fresh(4, 20, expert ? EXPERT | KEY_SOUNDS : KEY_SOUNDS);
        realPeriodicTasks();
        EXPECT_EQ(runBranch({KEY_UP, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_ESC}), -1);
        EXPECT_EQ(everShown("EINSTELLUNGEN"), expert);
        EXPECT_EQ(everShown("Wie lange entl.?"), !expert) << "up wraps to draining in the simple mode";
    }
}

// Rückspültag(e): the time, the weekdays and the week interval.
TEST_F(BackwashMenuTest, BackwashDays) {
    // weekdays, hour and minute are the expected clock bytes 9, 10 and 11. With no change they
    // stay 0x01, 6 and 30. clock60After is byte 60, which only the week-interval entry changes;
    // 0x80 becomes 0xA2 for every second week.
    struct Case {
        const char* name;
        uint8_t clock60;
        std::vector<std::string> keys;  // in the backwash-day menu, ending there
        uint8_t weekdays, hour, minute, clock60After;
        std::vector<std::string> tones;  // but clicks, from the first key in the menu
    };
    const std::string E = KEY_ENTER;
    const std::string D = KEY_DOWN;
    const std::string U = KEY_UP;
    const std::string X = KEY_ESC;
    const std::string R = KEY_RIGHT;
    const std::vector<Case> cases = {
        {"every second week", 0x80, {U, E, D, E}, 0x01, 6, 30, 0xA2, {"confirm", "changed"}},
        {"every third week", 0x80, {U, E, D + D, E}, 0x01, 6, 30, 0xB3, {"confirm", "changed"}},
        {"every fourth week", 0x05, {U, E, D + D + D, E}, 0x01, 6, 30, 0x44, {"confirm", "changed"}},
        {"every week", 0xA2, {U, E, U, E}, 0x01, 6, 30, 0x00, {"confirm", "changed"}},
        {"the same again", 0xB1, {U, E, E}, 0x01, 6, 30, 0xB3, {"confirm", "confirm"}},
        {"left with Esc", 0xB1, {U, E, D, X}, 0x01, 6, 30, 0xB1, {"confirm", "discard"}},
        {"time", 0x80, {E, U, R, U, E}, 0x01, 7, 31, 0x80, {"confirm", "changed", "changed"}},
        {"time left at the hours", 0x80, {E, U, X}, 0x01, 6, 30, 0x80, {"confirm", "discard"}},
        {"days: Monday off, Tuesday on, all confirmed", 0x80,
         {D, E, U, E, U, E, E, E, E, E, E}, 0x02, 6, 30, 0x80,
         {"confirm", "stored", "stored", "stored", "stored", "stored", "stored", "stored", "changed"}},
        {"days kept when left with Esc on Monday", 0x80, {D, E, E, U, X, X}, 0x03, 6, 30, 0x80,
         {"confirm", "stored", "leave", "discard"}},
        {"days unchanged", 0x80, {D, E, X}, 0x01, 6, 30, 0x80, {"confirm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setClockByte(60, c.clock60, 0);
        // Einstellungen, Startzeit(en), Rückspültag(e).
        std::vector<std::string> keys = {U, E, D, E, D, E};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.insert(keys.end(), {X, X, X, X});
        EXPECT_EQ(runBranch(keys), -1);
        // clockByte is read at the end time of the run, after the menu has been left.
        EXPECT_EQ(controller().clockByte(9, virt::now()), c.weekdays);
        EXPECT_EQ(controller().clockByte(10, virt::now()), c.hour);
        EXPECT_EQ(controller().clockByte(11, virt::now()), c.minute);
        EXPECT_EQ(controller().clockByte(60, virt::now()), c.clock60After);
        // The program's own copy of the weekdays must match the controller's byte 9.
        EXPECT_EQ(settingsMemory.settingsBytes[1], c.weekdays);
        // The settings go back when the backwash-day menu is left.
        std::vector<uint8_t> addresses;
        for (const auto& [address, value] : clockWrites())
            if (address != 60) addresses.push_back(address);
        // Leaving the backwash-day menu writes addresses 8, 9, 10, 11 and 13 once each in this
        // order, whichever part changed. It does so even when nothing changed, as in the last
        // case.
        EXPECT_EQ(addresses, (std::vector<uint8_t>{8, 9, 10, 11, 13}));
        // Tones from opening the backwash-day entry on, up to leaving it.
        std::vector<std::string> tones = tonesBut("click");
        ASSERT_GE(tones.size(), 3u + c.tones.size());
        // The first three tones come from the three Enters that lead to the backwash-day menu.
        // Only the case's own count is kept after them, so the tones of the final Escs are not
        // checked.
        tones.erase(tones.begin(), tones.begin() + 3);
        tones.resize(c.tones.size());
        EXPECT_EQ(tones, c.tones);
    }
}

// Line 2 of the display and which of its cells are highlighted, each time
// it changes.
std::vector<std::string> pickerLines;

// Takes the 16 cells of row 7 from column 11, converted from code page 437 to UTF-8. It then adds
// a space and a mask of 16 marks, '^' for each highlighted cell. A line is stored only when it
// differs from the last one, so repeated periodic calls give one entry for each change.
void recordLine2() {
    std::string line = cp437ToUtf8(screenRowBytes(7).substr(11, 16));
    line += " ";
    for (int i = 0; i < 16; ++i)
        line += screen.cells[7 * SCREEN_COLUMNS + 11 + i].attr == ATTR_HIGHLIGHT ? '^' : '.';
    if (pickerLines.empty() || pickerLines.back() != line) pickerLines.push_back(line);
}

// The picker's cursor covers two cells per day. Enter on Monday keeps it and moves to Tuesday, Up
// turns Tuesday on, and the first Esc brings the cursor back to Monday. The days chosen so far are
// kept: 0x41 with Tuesday's 0x02 gives 0x43.
TEST_F(BackwashMenuTest, DayPickerShowsTheDaysAndTheCursor) {
    fresh();
    settingsMemory.settingsBytes[1] = 0x41;  // Monday and Sunday
    pickerLines.clear();
    terminalHooks.periodicTasks = recordLine2;
    EXPECT_EQ(runWithKeys({KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_UP, KEY_ESC, KEY_ESC, KEY_ESC}, editBackwashDays), -1);
    std::vector<std::string> picker;
    for (const std::string& line : pickerLines)
        if (line.rfind("Mo", 0) == 0) picker.push_back(line);
    EXPECT_EQ(picker, (std::vector<std::string>{
                          "Mo----------So   ^^..............",
                          "Mo----------So   ..^^............",
                          "MoDi--------So   ..^^............",
                          "MoDi--------So   ^^..............",
                      }));
    EXPECT_TRUE(everShown("Rückspülen am"));
    EXPECT_EQ(settingsMemory.settingsBytes[1], 0x43) << "kept after Esc on Monday";
    EXPECT_EQ(controller().clockByte(9, virt::now()), 0x43);
}

}  // namespace
