// The connectors branch against the simulated controller: each path to the
// command or register it writes, the lists by model and firmware, the
// condition bits of register 165, the dry-run condition that stays as it is,
// and the System branch seen from the main menu.
#include "link/transactions.h"
#include "settings/connectors_menu.h"
#include "program/main_loop.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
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

using Keys = std::vector<std::string>;
// Drives the connectors menu and the main loop with scripted key sequences and checks what reaches
// the simulated controller: commands, register writes, register contents and the order of register
// reads, plus the text shown and the tones played. Key paths are vectors of key names joined with
// the operator+ defined here. Each table case starts from fresh(), which connects to the given
// model and firmware and then sets the display settings. The fixture's commands() and writes()
// split the controller's traffic, so a case can require that a change goes out only as commands or
// only as register writes.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Builds n copies of one key, e.g. times(3, KEY_DOWN) gives three Down presses; LEAVE below is
// built this way.
Keys times(int n, const std::string& key) { return Keys(static_cast<size_t>(n), key); }
// Five Esc presses are appended after each case's keys so the run backs out of the menus before
// its result is checked.
const Keys LEAVE = times(5, KEY_ESC);

// Bits of settingsMemory.displaySettings that fresh() sets for every case; the wrong-pin test sets
// only KEY_SOUNDS, so EXPERT starts clear there.
constexpr uint8_t KEY_SOUNDS = 0x08;
constexpr uint8_t EXPERT = 0x04;

// From the connectors menu's first entry.
const Keys INPUT = {KEY_ENTER};
// Each path counts Down or Up presses from the first entry, so it holds only for models whose list
// matches; the KRT04 case walks its own keys because its list has no universal output.
const Keys OUTPUT = {KEY_DOWN, KEY_ENTER};
const Keys SOLAR = {KEY_DOWN, KEY_DOWN, KEY_ENTER};
// A single Up from the first entry reaches the dosing entry.
const Keys DOSING = {KEY_UP, KEY_ENTER};
// The conditions list is reached through the output entry, one Down further and Enter.
const Keys CONDITIONS = OUTPUT + Keys{KEY_DOWN, KEY_ENTER};

using Writes = std::vector<std::pair<uint8_t, uint16_t>>;

class ConnectorsTest : public WidgetTest {
protected:
    // Connects first, then overwrites the display settings, so every case runs with key sounds and
    // the expert bit on whatever the connection left there.
    void fresh(int model, int firmware) {
        connectTo(model, firmware);
        settingsMemory.displaySettings = KEY_SOUNDS | EXPERT;
    }
    // Returns the controller's commands minus those whose high byte is 0x2A, e.g. 0x3020 is kept
    // (high byte 0x30) and 0x2A05 is dropped, so the expected lists hold only the commands a case
    // is about.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        for (uint16_t v : controller().commands())
            if (v >> 8 != 0x2A) c.push_back(v);
        return c;
    }
    // Collects requests whose first frame byte is 0x02 and whose second is non-zero as (register,
    // value) pairs, the value read big-endian from bytes 2 and 3: frame {0x02, 165, 0x3C, 0x04}
    // gives {165, 0x3C04}.
    Writes writes() {
        Writes w;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] != 0) w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
};

// Each case seeds one register, walks a key path, and checks the exact commands sent, the masked
// field of the register afterwards, and that no register write was made.
TEST_F(ConnectorsTest, PathsToTheirCommands) {
    struct Case {
        const char* name;
        int model, firmware;
        uint8_t reg;
        uint16_t before;
        Keys keys;
        std::vector<uint16_t> commands;
        uint16_t mask, after;  // the register's field afterwards
    };
    // Worked case "input delay": register 165 holds 0x0A05, Up raises the high byte from 0x0A to
    // 0x0B, the command 0x380B carries the new byte low, and the register reads 0x0B05 afterwards;
    // at 0xF0 (240) Up sends 0xF0 again, and from 0x01 Down sends 0x00.
    const std::vector<Case> cases = {
        {"input mode: Alarm auslösen", 4, 20, 167, 0x0500, INPUT + Keys{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER},
         {0x3020}, 0x3000, 0x2000},
        {"input mode: the KRT03 lists two", 6, 20, 167, 0x0500, INPUT + Keys{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER},
         {0x3000}, 0x3000, 0x0000},
        {"input function: Taster öffnet", 4, 20, 3, 0x0000, INPUT + Keys{KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER},
         {0x010C}, 0x000C, 0x000C},
        {"input delay", 4, 20, 165, 0x0A05, INPUT + Keys{KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER}, {0x380B}, 0xFFFF,
         0x0B05},
        {"input delay stops at 240", 4, 20, 165, 0xF005, INPUT + Keys{KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER}, {0x38F0},
         0xFFFF, 0xF005},
        {"input delay off below 1", 4, 20, 165, 0x0105, INPUT + Keys{KEY_UP, KEY_ENTER, KEY_DOWN, KEY_ENTER}, {0x3800},
         0xFFFF, 0x0005},
        {"input delay: Esc sends it as it was", 4, 20, 165, 0x0A05, INPUT + Keys{KEY_UP, KEY_ENTER, KEY_UP, KEY_ESC},
         {0x380A}, 0xFFFF, 0x0A05},
        {"output mode: Rückspülgebläse", 4, 20, 6, 0x0000, OUTPUT + Keys{KEY_ENTER, KEY_UP, KEY_ENTER},
         {0x2900, 0x0F04}, 0x0400, 0x0400},
        {"output mode: from the fan to Miteinschalten", 4, 20, 6, 0x0400,
         OUTPUT + Keys{KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER}, {0x2940, 0x0F00}, 0x0400, 0x0000},
        {"output mode of firmware 19: no fan", 4, 19, 32, 0x0000, OUTPUT + Keys{KEY_ENTER, KEY_UP, KEY_ENTER}, {0x29C0},
         0x00C0, 0x00C0},
        {"output with the input (VELMORA)", 4, 20, 3, 0x0000,
         CONDITIONS + times(8, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER}, {0x0340}, 0x0040, 0x0040},
        {"output with the input (KRT03)", 6, 20, 3, 0x0040, CONDITIONS + Keys{KEY_UP, KEY_ENTER, KEY_UP, KEY_ENTER},
         {0x0300}, 0x0040, 0x0000},
        {"KRT04: no universal output, on to the solar heater", 5, 20, 4, 0x0001,
         Keys{KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, {0x050C}, 0x000F, 0x000D},
        {"solar not used", 4, 20, 4, 0x0001, SOLAR + Keys{KEY_DOWN, KEY_ENTER}, {0x050C}, 0x000F, 0x000D},
        {"solar used again: mode Aus", 4, 20, 4, 0x000D, SOLAR + Keys{KEY_UP, KEY_ENTER}, {0x0504}, 0x000F, 0x0005},
        {"solar used, confirmed: its mode stays", 4, 20, 4, 0x0000, SOLAR + Keys{KEY_ENTER}, {}, 0x000F, 0x0000},
        {"dose with the external input", 4, 20, 167, 0x0500, DOSING + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER}, {0x3980},
         0xFFFF, 0x8500},
        {"dosing delay from off", 4, 20, 139, 0x0082, DOSING + Keys{KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER}, {0x3601},
         0xFFFF, 0x0182},
        {"dosing delay stops at 240", 4, 20, 139, 0xF082, DOSING + Keys{KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER},
         {0x36F0}, 0xFFFF, 0xF082},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reconnects, so the register seeded and the traffic counted belong to this case
        // alone.
        fresh(c.model, c.firmware);
        controller().setRegister(c.reg, c.before);
        // A run of the connectors menu alone is expected to give -1 from runWithKeys, unlike the
        // main loop runs below, which give 1.
        EXPECT_EQ(runWithKeys(c.keys + LEAVE, [] { runConnectorsMenu(); }), -1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(c.reg) & c.mask, c.after) << "the controller keeps it";
        // Every change in this table travels as commands; register writes are kept for the
        // condition bits tested next.
        EXPECT_TRUE(writes().empty());
    }
}

// Starting from 0x3C05, each answer changes one bit and leaves the high byte, the delay, alone:
// Filter Nein clears 0x01 (0x3C04), Konvent Ja sets 0x02 (0x3C07), Solar Nein clears 0x04
// (0x3C01), Dosierung Ja sets 0x08 (0x3C0D), beim Entleeren Ja sets 0x40 (0x3C45) and beim Füllen
// Ja sets 0x80 (0x3C85).
TEST_F(ConnectorsTest, ConditionBitsKeepTheRestOfRegister165) {
    struct Case {
        const char* name;
        int model;
        Keys keys;  // in the conditions menu
        uint16_t written;
    };
    const std::vector<Case> cases = {
        {"Filter Nein", 4, {KEY_ENTER, KEY_UP, KEY_ENTER}, 0x3C04},
        {"Konvent Ja", 4, {KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x3C07},
        {"Solar Nein", 4, times(2, KEY_DOWN) + Keys{KEY_ENTER, KEY_UP, KEY_ENTER}, 0x3C01},
        {"beim Füllen Ja", 4, times(7, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x3C85},
        {"beim Entleeren Ja", 4, times(6, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x3C45},
        {"KRT03: Dosierung Ja", 6, times(3, KEY_DOWN) + Keys{KEY_ENTER, KEY_DOWN, KEY_ENTER}, 0x3C0D},
        {"unchanged is written as read", 4, {KEY_ENTER, KEY_ENTER}, 0x3C05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.model, 20);
        controller().setRegister(165, 0x3C05);  // 60 s input delay; filter and solar
        runWithKeys(CONDITIONS + c.keys + LEAVE, [] { runConnectorsMenu(); });
        // Exactly one write to 165 is expected in each case, even the unchanged one, which writes
        // back 0x3C05 as read.
        EXPECT_EQ(writes(), (Writes{{165, c.written}}));
        EXPECT_EQ(controller().reg(165), c.written);
        EXPECT_TRUE(commands().empty());
    }
}

// The dry-run entry shows register 3's bit 0x08 as its marked answer: 0x0008 and 0x000C mark Ja,
// 0x0004 and 0x0000 mark Nein, whatever is chosen afterwards, and no command, no write and no
// change of register 3 follows.
TEST_F(ConnectorsTest, DryRunIsListedWithItsValueMarkedAndNeverSent) {
    struct Case {
        const char* name;
        uint16_t reg3;
        Keys keys;  // in the list
        const char* marked;  // the line ends at 16 columns
    };
    const std::vector<Case> cases = {
        {"on, Nein chosen", 0x0008, {KEY_UP, KEY_ENTER}, "*Ja"},
        {"off, Ja chosen", 0x0004, {KEY_DOWN, KEY_ENTER}, "*Nei"},
        {"on, confirmed", 0x000C, {KEY_ENTER}, "*Ja"},
        {"off, left with Esc", 0x0000, {KEY_DOWN, KEY_ESC}, "*Nei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(4, 20);
        controller().setRegister(3, c.reg3);
        // Up then Enter from the first condition entry opens the dry-run entry.
        runWithKeys(CONDITIONS + Keys{KEY_UP, KEY_ENTER} + c.keys + LEAVE, [] { runConnectorsMenu(); });
        EXPECT_TRUE(everShown("ein wenn Trocken"));
        EXPECT_TRUE(everShown("lauf aktiv?"));
        EXPECT_TRUE(everShown(c.marked));
        EXPECT_TRUE(commands().empty());
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(controller().reg(3), c.reg3);
    }
}

// With firmware 20 register 6 is read before register 32; with firmware 19 only 32 is read, which
// fits the path case where firmware 19 changes register 32 instead of 6.
TEST_F(ConnectorsTest, OutputModeReadsItsRegistersInOrder) {
    struct Case {
        int firmware;
        std::vector<uint8_t> reads;  // of registers 6 and 32
    };
    const std::vector<Case> cases = {{20, {6, 32}}, {19, {32}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("firmware " + std::to_string(c.firmware));
        fresh(4, c.firmware);
        runWithKeys(OUTPUT + Keys{KEY_ENTER, KEY_ESC} + LEAVE, [] { runConnectorsMenu(); });
        std::vector<uint8_t> reads;
        // Reads of other registers are filtered out so only the order of 6 and 32 is compared.
        for (uint8_t r : registersRead())
            if (r == 6 || r == 32) reads.push_back(r);
        EXPECT_EQ(reads, c.reads);
    }
}

// The whole road from the main menu: the System branch, its connectors, and
// the main menu refusing the solar heater set as not used.
TEST_F(ConnectorsTest, SolarNotUsedMakesTheMainMenuRefuseIt) {
    fresh(4, 20);
    const Keys keys = Keys{KEY_UP, KEY_ENTER} +                 // main menu: VELMORA System
                      Keys{KEY_UP, KEY_ENTER} +                 // System: Anschlussklemmen
                      SOLAR + Keys{KEY_DOWN, KEY_ENTER} +       // nicht verwendet
                      Keys{KEY_ESC, KEY_ESC} +                  // back to the main menu
                      Keys{KEY_UP, KEY_UP, KEY_ENTER, KEY_ENTER} +  // Solarheizung, the notice
                      Keys{KEY_ESC, KEY_DOWN, KEY_ENTER};       // exit
    // The main loop ends with 1 once the exit entry is confirmed.
    EXPECT_EQ(runWithKeys(keys, [] { runMainLoop(); }), 1);
    // Both bits 0x0C of register 4 are set by the "nicht verwendet" answer, as in the path case
    // where 0x0001 became 0x000D.
    EXPECT_EQ(controller().reg(4) & 0x0C, 0x0C);
    EXPECT_TRUE(everShown("Solar ist nicht"));
    // The refusal is also heard: the discard tone must be among those played.
    EXPECT_NE(std::find(toneLog.played.begin(), toneLog.played.end(), "discard"), toneLog.played.end());
}

// A wrong pin leaves for the main menu, which opens on Filter: Enter there
// opens Filter, not the System branch again, and Esc then asks to exit.
TEST_F(ConnectorsTest, WrongPinReturnsToTheMainMenuOnFilter) {
    fresh(4, 20);
    // Only key sounds are on here, so the expert bit starts clear and the test can check that the
    // wrong pin does not set it.
    settingsMemory.displaySettings = KEY_SOUNDS;
    controller().setPin(5051);
    const Keys keys = Keys{KEY_UP, KEY_ENTER} + times(3, KEY_DOWN) + Keys{KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER} +
                      Keys{KEY_RIGHT, KEY_RIGHT} + Keys{KEY_ENTER, KEY_ESC, KEY_ESC, KEY_DOWN, KEY_ENTER};
    EXPECT_EQ(runWithKeys(keys, [] { runMainLoop(); }), 1);
    EXPECT_TRUE(everShown("FILTER")) << "Enter after the wrong pin opens the Filter branch";
    EXPECT_EQ(settingsMemory.displaySettings & EXPERT, 0);
    // Ending with rightIsEnter clear shows that the two Right presses typed into the pin entry
    // leave no lasting change to how Right is handled.
    EXPECT_FALSE(keyboardState.rightIsEnter);
}

}  // namespace
