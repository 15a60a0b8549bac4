// What the display shows while a value is edited, step by step: every value
// editor draws each step up, each step down and each wrap (or its limit) at
// once, highlighted where the controller highlights it, not only the value
// it stores at the end. The calibration shows both of its numbers.
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/menu.h"
#include "settings/caloric_heater_menu.h"
#include "settings/day_picker.h"
#include "settings/filter_menu.h"
#include "settings/level_menu.h"
#include "settings/solar_heater_menu.h"
#include "support/display_log.h"
#include "support/widget_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_RIGHT;
using virt::KEY_UP;
using Keys = std::vector<std::string>;

constexpr uint8_t EXPERT = 0x04;
constexpr uint8_t REG_BATH = 1;
constexpr uint8_t REG_COLLECTOR = 0;
constexpr uint8_t REG_COLLECTOR_CALIBRATION = 23;
constexpr uint8_t REG_BATH_CALIBRATION = 24;
constexpr uint8_t REG_SENSOR_STATUS = 37;

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A menu path: for each level the entry's index, reached with Down from the
// first entry and opened with Enter.
Keys path(const std::vector<int>& entries) {
    Keys keys;
    for (int e : entries) {
        keys.insert(keys.end(), static_cast<size_t>(e), KEY_DOWN);
        keys.push_back(KEY_ENTER);
    }
    return keys;
}

class EditorStepsTest : public WidgetTest {
protected:
    void fresh() {
        connectTo(sim::MODEL_VELMORA, 20);
        settingsMemory.displaySettings = EXPERT;
        settingsMemory.settingsBytes[0] = 100;  // motor-current factor
        clearMarkedDisplay();
        terminalHooks.periodicTasks = recordMarkedDisplay;
    }

    // The run of the display line that starts where the editor first drew:
    // as many changes as expected, so a missing or an extra one shows. Only
    // the text up to the marked length counts where the line also shows
    // something live (the level electrodes).
    static std::vector<std::string> stepsShown(int line, const std::vector<std::string>& expected,
                                               size_t length = std::string::npos) {
        std::vector<std::string> shown;
        for (const std::string& text : markedLines[line]) {
            const std::string part = text.substr(0, length);
            if (shown.empty() || shown.back() != part) shown.push_back(part);
        }
        size_t from = 0;
        while (from < shown.size() && shown[from] != expected.front()) ++from;
        const size_t to = std::min(shown.size(), from + expected.size());
        return std::vector<std::string>(shown.begin() + static_cast<long>(from), shown.begin() + static_cast<long>(to));
    }
    // Everything the line showed, for the message of a failure.
    static std::string allShown(int line) {
        std::string all = "the line showed:";
        for (const std::string& text : markedLines[line]) all += "\n  \"" + text + "\"";
        return all;
    }
};

TEST_F(EditorStepsTest, EveryEditorShowsEachStepAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Keys keys;
        std::function<void()> editor;
        int line;                        // 0 or 1: where the value stands
        std::vector<std::string> shown;  // the line after each key, highlighted part in « »
        size_t compared = std::string::npos;  // bytes of the line that count
    };
    // The level electrodes beside the sensitivity change with it.
    const size_t sensitivityOnly = std::string("Niveaur. «+4»").size();
    const std::vector<Case> cases = {
        {"number: up, its ceiling, down", [] {}, {KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ESC},
         [] {
             uint8_t value = 11;
             editByte(0, 0, 12, value, lcd("\fDauer\nca. \t   Min"));
         },
         1, {"ca. «11» Min      ", "ca. «12» Min      ", "ca. «11» Min      ", "ca. «10» Min      "}},
        {"number off below its minimum: down to off and up again", [] {}, {KEY_DOWN, KEY_UP, KEY_UP, KEY_ESC},
         [] {
             uint8_t value = 1;
             editByte(EDIT_OFF_BELOW_MIN, 1, 60, value, lcd("\fFüllzeit\n\t   Min"));
         },
         1, {"«01» Min          ", "-- Min          ", "«01» Min          ", "«02» Min          "}},
        {"number in tenths: up, its ceiling, down", [this] { controller().setRegister(10, 445); },
         {KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ESC}, [] { editRegisterValue(150, 450, 10); }, 1,
         {"bis Bad «44.5»°C  ", "bis Bad «45.0»°C  ", "bis Bad «44.5»°C  ", "bis Bad «44.0»°C  "}},
        {"number with a sign: down through zero", [this] { controller().setRegister(13, 5); },
         {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ESC}, [] { editRegisterValue(-300, 150, 13); }, 1,
         {"«  0.5»°C         ", "«  0.0»°C         ", "«- 0.5»°C         ", "«  0.0»°C         "}},
        {"time: hours up and down, then the minutes", [] {},
         {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ESC, KEY_ESC},
         [] {
             printText(lcd("\fStart\n  :"));
             uint8_t hours = 8, minutes = 30;
             editTime(0x40, hours, minutes, 0);
         },
         1,
         {"«08»:30           ", "«09»:30           ", "«08»:30           ", "08:«30»           ", "08:«31»           ",
          "08:«30»           "}},
        {"list: up to the first, wrap to the last, down wraps to the first", [] {},
         {KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ESC},
         [] { selectMenu(1, 1, MENU_SETTING, lcd("MODUS FILTERPUMP_Auto_Aus_Hand Ein")); }, 1,
         {"*«Aus»            ", "«Auto»            ", "«Hand Ein»        ", "«Auto»            ", "*«Aus»            "}},
        {"program list: up, down, down wraps to P9", [] {}, {KEY_UP, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ESC},
         [] { editFilterPrograms(); }, 0,
         {"P«1» nie          ", "P«2» nie          ", "P«1» nie          ", "P«9» nie          ",
          "P«1» nie          "}},
        {"days: up takes Monday out, down puts it back, Enter moves on", [] {},
         {KEY_UP, KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ESC, KEY_ESC},
         [] {
             uint8_t days = 0x7F;
             pickDays(days, lcd("\fwann Filter ein?"), true, false);
         },
         1,
         {"«Mo»DiMiDoFrSaSo  ", "«--»DiMiDoFrSaSo  ", "«Mo»DiMiDoFrSaSo  ", "Mo«Di»MiDoFrSaSo  ",
          "Mo«--»MiDoFrSaSo  "}},
        {"text: down from 0 through the space wraps to 9, up back", [this] {
             controller().setText(sim::TextBlock::PhoneNumber, "0815        ");
         },
         {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_ESC}, [] { editText(2, lcd("\fTelefonnummer")); }, 1,
         {"«0»815            ", "«_»815            ", "«9»815            ", "«_»815            ",
          "«0»815            "}},
        {"percentage: up and down around the nominal", [this] {
             controller().setRegister(25, 0x2400);
             controller().setRegister(139, 130);
         },
         path({2, 1}) + Keys{KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ESC}, [] { runFilterMenu(); }, 1,
         {"dern +«00»%= 2.3A ", "dern +«01»%= 2.3A ", "dern +«00»%= 2.3A ", "dern -«01»%= 2.3A "}},
        {"level sensitivity: up, its ceiling, down", [this] { controller().setRegister(167, 0x090A); },
         Keys{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_ESC},
         [] { runLevelControlMenu(); }, 1, {"Niveaur. «+4»", "Niveaur. «+5»", "Niveaur. «+4»", "Niveaur. «+3»"},
         sensitivityOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.prepare();
        runWithKeys(c.keys + Keys(3, KEY_ESC), c.editor);
        EXPECT_EQ(stepsShown(c.line, c.shown, c.compared), c.shown) << allShown(c.line);
    }
}

// The offset under edit, highlighted, and beside it what the sensor would
// read with it: below zero, from 100 degrees on (four digits), for an offset
// below and above zero, from either branch.
TEST_F(EditorStepsTest, CalibrationShowsTheOffsetAndTheCorrectedReading) {
    struct Case {
        const char* name;
        bool pool;
        int16_t reading, offset;  // tenths of a degree
        Keys keys;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"pool, negative offset", true, 250, -10, {KEY_UP, KEY_DOWN, KEY_DOWN},
         {"«- 1.0»°C= 25.0°C ", "«- 0.9»°C= 25.1°C ", "«- 1.0»°C= 25.0°C ", "«- 1.1»°C= 24.9°C "}},
        {"collector, positive offset, up to 100 degrees", false, 999, 15, {KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN},
         {"«  1.5»°C= 99.9°C ", "«  1.6»°C=100.0°C ", "«  1.7»°C=100.1°C ", "«  1.6»°C=100.0°C ",
          "«  1.5»°C= 99.9°C "}},
        {"pool below zero, offset down through zero", true, 0, 1, {KEY_DOWN, KEY_DOWN, KEY_UP},
         {"«  0.1»°C=  0.0°C ", "«  0.0»°C=- 0.1°C ", "«- 0.1»°C=- 0.2°C ", "«  0.0»°C=- 0.1°C "}},
        {"collector, offset at its ceiling", false, 1200, 149, {KEY_UP, KEY_UP, KEY_DOWN},
         {"« 14.9»°C=120.0°C ", "« 15.0»°C=120.1°C ", "« 14.9»°C=120.0°C "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(REG_SENSOR_STATUS, 0);
        controller().setRegister(c.pool ? REG_BATH : REG_COLLECTOR, static_cast<uint16_t>(c.reading));
        controller().setRegister(c.pool ? REG_BATH_CALIBRATION : REG_COLLECTOR_CALIBRATION,
                                 static_cast<uint16_t>(c.offset));
        // The pool sensor from the caloric heater, the collector from the solar heater.
        const Keys keys = (c.pool ? path({6}) : path({8, 1})) + c.keys + Keys(6, KEY_ESC);
        runWithKeys(keys, [&] { c.pool ? runCaloricHeaterMenu() : runSolarHeaterMenu(); });
        EXPECT_EQ(stepsShown(1, c.shown), c.shown) << allShown(1);
        const std::string title = c.pool ? "Bad Kalibrieren " : "Koll Kalibrieren";
        EXPECT_NE(std::find(markedLines[0].begin(), markedLines[0].end(), title), markedLines[0].end());
    }
}

}  // namespace
