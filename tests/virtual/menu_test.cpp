// The menu widget against the simulated controller: moving, wrapping,
// expert items, the items hidden per model and firmware, the tones, the
// hotkeys, the alarm time-out into the Info screen and the redraw command.
#include "session/controller_status.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/front_panel.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/menu.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_UP;

// Command code counted by commandsSent; one is sent each time the menu draws its item.
constexpr uint16_t REDRAWN = 0x2A00;
// Bits of settingsMemory.displaySettings: expert mode shows the items after '^', and key sounds
// enable the tones the tone tests check.
constexpr uint8_t EXPERT = 0x04;
constexpr uint8_t KEY_SOUNDS = 0x08;

class MenuTest : public WidgetTest {
protected:
    // Runs selectMenu with the scripted keys and expects runWithKeys to return -1. The result
    // starts at 77 so a call that never assigned it stands out.
    uint8_t choose(const std::vector<std::string>& keys, uint8_t initial, uint8_t mode, std::string_view spec,
                   uint8_t marked = MENU_NONE) {
        uint8_t result = 77;
        EXPECT_EQ(runWithKeys(keys, [&] { result = selectMenu(initial, marked, mode, spec); }), -1);
        return result;
    }
};

TEST_F(MenuTest, ShowsTitleAndMarkedItemAndSendsTheRedrawCommand) {
    connectTo();
    // 0 selects the German half of a spec; 0x40, used below, selects the English half.
    settingsMemory.displaySettings = 0;
    virt::keysWhenScreenShows("Aus", KEY_ENTER);
    // The '~' splits the spec into a German and an English half. In each half the title comes
    // first, then the items, separated by '_'. Here English item 2 is "Man On".
    const std::string spec = lcd("MODUS FILTERPUMP~FILTER MODE_Auto_Aus_Hand Ein~Auto_Off_Man On");
    uint8_t result = 77;
    run([&] {
        drawPanel(9);
        result = selectMenu(1, 1, MENU_SETTING, spec);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(displayLine(1), "MODUS FILTERPUMP");
    EXPECT_EQ(displayLine(2), "*Aus            ");
    // Column 12 holds the '*'. Only the item text in columns 13–15 is highlighted, and the padding
    // at 16 is not.
    EXPECT_EQ(attrAt(12, 8), ATTR_DISPLAY) << "the mark is not highlighted";
    EXPECT_EQ(attrAt(13, 8), ATTR_HIGHLIGHT);
    EXPECT_EQ(attrAt(16, 8), ATTR_DISPLAY);
    // A single drawing sends exactly one redraw command.
    EXPECT_EQ(commandsSent(REDRAWN), 1);

    // In English; a title with its own new line puts the item after it.
    connectTo();
    settingsMemory.displaySettings = 0x40;
    // From 0, Down goes to 1, Up to 0, and Up again wraps to the last item, 2. That is four
    // drawings in all, hence four redraw commands.
    EXPECT_EQ(choose({KEY_DOWN, KEY_UP, KEY_UP, KEY_ENTER}, 0, MENU_NAVIGATION, spec), 2);
    EXPECT_EQ(displayLine(1), "FILTER MODE     ");
    EXPECT_EQ(displayLine(2), "Man On          ");
    EXPECT_EQ(commandsSent(REDRAWN), 4) << "the first drawing and three steps";

    connectTo();
    settingsMemory.displaySettings = 0;
    EXPECT_EQ(choose({KEY_DOWN, KEY_ENTER}, 0, MENU_NAVIGATION, lcd("Filterpumpe\npulsen? _Nein_Ja")), 1);
    EXPECT_EQ(displayLine(1), "Filterpumpe     ");
    EXPECT_EQ(displayLine(2), "pulsen? Ja      ");
}

TEST_F(MenuTest, MovesWrapsAndHidesItems) {
    struct Case {
        const char* name;
        int model, firmware;
        uint8_t settings;
        bool drainHidden;
        std::string_view spec;
        uint8_t initial;
        std::vector<std::string> keys;  // the last one is Enter
        uint8_t result;
    };
    // A single item: Up and Down both stay on item 0.
    const std::string oneItem = lcd("FRAGE_Nur");
    // The cases exercise these rules. The main menu wraps between items 0 and 5. In simple mode
    // the backwash menu stops before '^', and expert mode reaches item 2. A hidden drain skips
    // item 1. Model 6 skips main items 1 and 4, and model 5 skips item 4 only. Firmware 14 skips
    // statistics (system item 2) and the password (user item 1).
    const std::vector<Case> cases = {
        {"one item: up", 4, 20, 0, false, oneItem, 0, {KEY_UP, KEY_ENTER}, 0},
        {"one item: down", 4, 20, 0, false, oneItem, 0, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, 0},
        {"down", 4, 20, 0, false, mainMenuSpec(), 0, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, 2},
        {"up from the first wraps to the last", 4, 20, 0, false, mainMenuSpec(), 0, {KEY_UP, KEY_ENTER}, 5},
        {"down from the last wraps to the first", 4, 20, 0, false, mainMenuSpec(), 5, {KEY_DOWN, KEY_ENTER}, 0},
        {"simple mode ends at ^", 4, 20, 0, false, backwashMenuSpec(), 0, {KEY_UP, KEY_ENTER}, 1},
        {"simple mode wraps before ^", 4, 20, 0, false, backwashMenuSpec(), 1, {KEY_DOWN, KEY_ENTER}, 0},
        {"expert mode reaches the expert items", 4, 20, EXPERT, false, backwashMenuSpec(), 0, {KEY_UP, KEY_ENTER}, 2},
        {"drain hidden: down passes it", 4, 20, EXPERT, true, backwashMenuSpec(), 0, {KEY_DOWN, KEY_ENTER}, 2},
        {"drain hidden: up passes it", 4, 20, EXPERT, true, backwashMenuSpec(), 2, {KEY_UP, KEY_ENTER}, 0},
        {"drain hidden, simple mode: no wrap onto it", 4, 20, 0, true, backwashMenuSpec(), 0, {KEY_UP, KEY_ENTER}, 0},
        {"drain shown", 4, 20, EXPERT, false, backwashMenuSpec(), 0, {KEY_DOWN, KEY_ENTER}, 1},
        {"KRT04: no universal output connector", 5, 20, 0, false, connectorsSpec(), 0, {KEY_DOWN, KEY_ENTER}, 2},
        {"VELMORA: universal output connector", 4, 20, 0, false, connectorsSpec(), 0, {KEY_DOWN, KEY_ENTER}, 1},
        {"valve type only on a KRT04", 4, 20, 0, false, backwashSettingsSpec(), 2, {KEY_DOWN, KEY_ENTER}, 0},
        {"valve type not by wrapping either", 4, 20, 0, false, backwashSettingsSpec(), 0, {KEY_UP, KEY_ENTER}, 2},
        {"valve type on a KRT04", 5, 20, 0, false, backwashSettingsSpec(), 2, {KEY_DOWN, KEY_ENTER}, 3},
        {"KRT03: down from Filter", 6, 20, 0, false, mainMenuSpec(), 0, {KEY_DOWN, KEY_ENTER}, 2},
        {"KRT03: up from Solarheizung", 6, 20, 0, false, mainMenuSpec(), 3, {KEY_UP, KEY_ENTER}, 2},
        {"KRT03: up from Konvent. Heizung", 6, 20, 0, false, mainMenuSpec(), 2, {KEY_UP, KEY_ENTER}, 0},
        {"KRT03: up from System", 6, 20, 0, false, mainMenuSpec(), 5, {KEY_UP, KEY_ENTER}, 3},
        {"KRT03: down from Solarheizung", 6, 20, 0, false, mainMenuSpec(), 3, {KEY_DOWN, KEY_ENTER}, 5},
        {"KRT04: no level control", 5, 20, 0, false, mainMenuSpec(), 3, {KEY_DOWN, KEY_ENTER}, 5},
        {"KRT04: backwash offered", 5, 20, 0, false, mainMenuSpec(), 0, {KEY_DOWN, KEY_ENTER}, 1},
        {"old firmware: no statistics", 4, 14, EXPERT, false, systemMenuSpec(), 1, {KEY_DOWN, KEY_ENTER}, 3},
        {"old firmware: no statistics, up", 4, 14, EXPERT, false, systemMenuSpec(), 3, {KEY_UP, KEY_ENTER}, 1},
        {"statistics", 4, 15, EXPERT, false, systemMenuSpec(), 1, {KEY_DOWN, KEY_ENTER}, 2},
        {"system, simple mode", 4, 15, 0, false, systemMenuSpec(), 3, {KEY_DOWN, KEY_ENTER}, 0},
        {"system, expert mode", 4, 15, EXPERT, false, systemMenuSpec(), 3, {KEY_DOWN, KEY_ENTER}, 4},
        {"user mode, old firmware: no password", 4, 14, EXPERT, false, userModeSpec(), 0, {KEY_DOWN, KEY_ENTER}, 0},
        {"user mode, old firmware: no wrap onto it", 4, 14, EXPERT, false, userModeSpec(), 0, {KEY_UP, KEY_ENTER}, 0},
        {"user mode: password", 4, 15, EXPERT, false, userModeSpec(), 0, {KEY_UP, KEY_ENTER}, 1},
        {"two steps at once", 4, 20, 0, false, mainMenuSpec(), 0, {KEY_DOWN + KEY_DOWN, KEY_ENTER}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo(c.model, c.firmware);
        settingsMemory.displaySettings = c.settings;
        deviceIdentity.drainHidden = c.drainHidden;
        EXPECT_EQ(choose(c.keys, c.initial, MENU_NAVIGATION, c.spec), c.result);
        // The '^' marker is never drawn, whichever item is shown.
        EXPECT_EQ(displayLine(2).find('^'), std::string::npos);
    }
}

// On firmware 20, system item 1 is hidden when register 32 has bit 0x40 or 0x80 set, or register 6
// has bit 0x0400 set. Firmware 19 neither reads nor hides.
TEST_F(MenuTest, UniversalOutputHiddenByTheControllersSettings) {
    struct Case {
        const char* name;
        int firmware;
        uint16_t reg32, reg6;
        uint8_t initial;
        std::string key;
        uint8_t result;
        bool registersRead;
    };
    const std::vector<Case> cases = {
        {"shown", 20, 0x0000, 0x0000, 0, KEY_DOWN, 1, true},
        {"output mode in register 32, down", 20, 0x0040, 0x0000, 0, KEY_DOWN, 2, true},
        {"output mode in register 32, up", 20, 0x0080, 0x0000, 2, KEY_UP, 0, true},
        {"register 6 bit 10", 20, 0x0000, 0x0400, 0, KEY_DOWN, 2, true},
        {"firmware 19: shown, nothing read", 19, 0x00C0, 0x0400, 0, KEY_DOWN, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo(4, c.firmware);
        controller().setRegister(32, c.reg32);
        controller().setRegister(6, c.reg6);
        EXPECT_EQ(choose({c.key, KEY_ENTER}, c.initial, MENU_NAVIGATION, systemMenuSpec()), c.result);
        const std::vector<uint8_t> read = registersRead();
        // Registers 32 then 6 are read even when register 32 alone already hides the item.
        const std::vector<uint8_t> expected = c.registersRead ? std::vector<uint8_t>{32, 6} : std::vector<uint8_t>{};
        EXPECT_EQ(read, expected);
    }
}

TEST_F(MenuTest, TonesOnLeaving) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<std::string> keys;
        std::vector<std::string> tones;  // without the clicks
        int clicks;
    };
    // Setting mode compares the final item with the one shown at entry. Enter gives "confirm" if
    // unchanged and "changed" otherwise; Esc gives "leave" or "discard". Moving away and back
    // counts as unchanged. Each step clicks, and a wrap from item 0 to the last clicks twice.
    const std::vector<Case> cases = {
        {"setting confirmed unchanged", MENU_SETTING, {KEY_ENTER}, {"confirm"}, 0},
        {"setting changed", MENU_SETTING, {KEY_DOWN, KEY_ENTER}, {"changed"}, 1},
        {"setting left unchanged", MENU_SETTING, {KEY_ESC}, {"leave"}, 0},
        {"setting left after a change", MENU_SETTING, {KEY_DOWN, KEY_ESC}, {"discard"}, 1},
        {"setting left after moving away and back", MENU_SETTING, {KEY_DOWN, KEY_UP, KEY_ESC}, {"leave"}, 2},
        {"navigation: Enter", MENU_NAVIGATION, {KEY_DOWN, KEY_ENTER}, {"confirm"}, 1},
        {"navigation: Esc", MENU_NAVIGATION, {KEY_DOWN, KEY_ESC}, {"leave"}, 1},
        {"a wrap clicks twice", MENU_NAVIGATION, {KEY_UP, KEY_ESC}, {"leave"}, 2},
        {"Esc not allowed", 0, {KEY_ESC, KEY_ENTER}, {"confirm"}, 0},
    };
    const std::string spec = lcd("MODUS~MODE_Auto_Aus_Hand Ein~Auto_Off_Man On");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo();
        // Tones are only checked with key sounds on.
        settingsMemory.displaySettings = KEY_SOUNDS;
        const uint8_t result = choose(c.keys, 0, c.mode, spec, 0);
        // MENU_NONE comes back exactly when the last key is Esc in a mode that allows it.
        EXPECT_EQ(result == MENU_NONE, c.keys.back() == KEY_ESC && c.mode != 0);
        EXPECT_EQ(tonesBut("click"), c.tones);
        EXPECT_EQ(std::count(toneLog.played.begin(), toneLog.played.end(), "click"), c.clicks);
    }
}

TEST_F(MenuTest, Hotkeys) {
    // In a sub-menu: Esc at once, silently, and the hotkey stays pending.
    connectTo();
    settingsMemory.displaySettings = KEY_SOUNDS;
    // In a setting sub-menu the hotkey "s" leaves at once with MENU_NONE and plays no tone. It
    // stays pending with target 3 for the main menu to act on.
    EXPECT_EQ(choose({KEY_DOWN, "s"}, 0, MENU_SETTING, lcd("MODUS_Auto_Aus"), 0), MENU_NONE);
    EXPECT_TRUE(keyboardState.hotkeyPending);
    EXPECT_EQ(keyboardState.hotkeyTarget, 3);
    EXPECT_EQ(tonesBut("click"), std::vector<std::string>{});

    // The main menu then returns the target at once, without drawing.
    const long redraws = commandsSent(REDRAWN);
    uint8_t result = 77;
    // With a hotkey pending, the main menu returns its target before drawing anything, so the
    // redraw count is unchanged, and plays the "hotkey" tone.
    run([&] { result = selectMenu(0, MENU_NONE, MENU_NAVIGATION, mainMenuSpec()); });
    EXPECT_EQ(result, 3);
    EXPECT_FALSE(keyboardState.hotkeyPending);
    EXPECT_EQ(commandsSent(REDRAWN), redraws);
    EXPECT_EQ(tonesBut("click"), std::vector<std::string>{"hotkey"});

    // Typed while the main menu is shown.
    connectTo();
    settingsMemory.displaySettings = KEY_SOUNDS;
    // In the main menu itself, "e" returns target 6 directly and leaves nothing pending.
    EXPECT_EQ(choose({KEY_DOWN, "e"}, 0, MENU_NAVIGATION, mainMenuSpec()), 6);
    EXPECT_FALSE(keyboardState.hotkeyPending);

    // A menu that Esc cannot leave drops the hotkey and goes on.
    connectTo();
    // Mode 0 cannot be left by Esc, so "f" is dropped and Down, Enter pick item 1.
    EXPECT_EQ(choose({"f", KEY_DOWN, KEY_ENTER}, 0, 0, lcd("FRAGE_Nein_Ja")), 1);
    EXPECT_FALSE(keyboardState.hotkeyPending);
}

// A global, so the capture-less lambda stored in the hook can count calls.
int infoScreens = 0;

TEST_F(MenuTest, InfoKeyAndAlarmTimeOut) {
    struct Case {
        const char* name;
        bool alarm, infoAllowed, titled;
        std::vector<std::pair<uint64_t, std::string>> keys;
        int infoScreens;
        uint64_t leftAt;
    };
    // With an alarm shown, Info is allowed and the menu titled, 30 s without a key opens the Info
    // screen. A step restarts the 30 s, and after an Info screen the next one follows 30 s later,
    // so Esc at 65 s sees two. The Info key works only when Info is allowed.
    const std::vector<Case> cases = {
        {"no alarm: waits for ever", false, true, true, {{3'000'000, KEY_ESC}}, 0, 3'000'000},
        {"alarm: Info after 30 s without a key", true, true, true, {{45'000, KEY_ESC}}, 1, 45'000},
        {"alarm: a step restarts the 30 s", true, true, true, {{20'000, KEY_DOWN}, {45'000, KEY_ESC}}, 0, 45'000},
        {"alarm: again 30 s after the Info screen", true, true, true, {{65'000, KEY_ESC}}, 2, 65'000},
        {"alarm, Info not allowed", true, false, true, {{100'000, KEY_ESC}}, 0, 100'000},
        {"alarm, title-less menu", true, true, false, {{100'000, KEY_ESC}}, 0, 100'000},
        {"Info key", false, true, true, {{1'000, "i"}, {2'000, KEY_ESC}}, 1, 2'000},
        {"Info key not allowed", false, false, true, {{1'000, "i"}, {2'000, KEY_ESC}}, 0, 2'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo();
        controllerStatus.alarmShown = c.alarm;
        keyboardState.infoAllowed = c.infoAllowed;
        infoScreens = 0;
        std::vector<uint64_t> infoTimes;
        // The hook lambda captures nothing, so it reaches this case's vector through a static
        // pointer that is reset each case.
        static std::vector<uint64_t>* times = nullptr;
        times = &infoTimes;
        terminalHooks.infoScreen = [] {
            ++infoScreens;
            times->push_back(virt::now());
        };
        for (const auto& [at, key] : c.keys) virt::keysAt(at, key);
        uint8_t result = 77;
        run([&] {
            drawPanel(9);
            // "_A_B" has an empty title, which gets no alarm time-out.
            result = selectMenu(0, MENU_NONE, MENU_NAVIGATION, c.titled ? lcd("MENU_A_B") : lcd("_A_B"));
        });
        EXPECT_EQ(result, MENU_NONE);
        EXPECT_EQ(infoScreens, c.infoScreens);
        EXPECT_EQ(virt::now(), c.leftAt);
        if (c.alarm && c.infoScreens > 0) {
            // The first Info screen opens between 30000 and 30001 ms.
            EXPECT_GE(infoTimes[0], 30'000u);
            EXPECT_LE(infoTimes[0], 30'001u);
        }
        // The menu slept in the keyboard wait, not in a quick polling loop.
        EXPECT_LE(virt::keyWaits().size(), virt::now() / 1000 + 5);
    }
}

TEST_F(MenuTest, SleepsUntilTheNextPeriodicTask) {
    connectTo();
    static uint64_t lastRun = 0;
    static int runs = 0;
    runs = 0;
    // The task runs at most once per 1000 ms. periodicTasksDueIn reports the milliseconds until
    // the next run, or 0 when it is due.
    terminalHooks.periodicTasks = [] {
        if (virt::now() - lastRun < 1000) return;
        lastRun = virt::now();
        ++runs;
    };
    terminalHooks.periodicTasksDueIn = [] {
        const uint64_t since = virt::now() - lastRun;
        return static_cast<uint32_t>(since >= 1000 ? 0 : 1000 - since);
    };
    virt::keysAt(600'000, KEY_ESC);
    EXPECT_EQ(choose({}, 0, MENU_NAVIGATION, mainMenuSpec()), MENU_NONE);
    // Over 600 s with no key, at least 599 runs but no more than 610 keyboard waits: the menu
    // sleeps exactly until each task is due.
    EXPECT_GE(runs, 599);
    EXPECT_LE(virt::keyWaits().size(), 610u) << "one wait per periodic task, not one per 50 ms";
}

}  // namespace
