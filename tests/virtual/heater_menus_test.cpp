// The caloric and solar heater branches against the simulated controller:
// every temperature at both ends of its range and with its step, every
// choice as the command it sends and the field the controller keeps, the
// shared delay register, the switch-on tests, the sensor calibration and the
// texts that differ by firmware and language.
#include "settings/caloric_heater_menu.h"
#include "settings/solar_heater_menu.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "panel/display.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_UP;

constexpr uint16_t REDRAWN = 0x2A00;
constexpr uint8_t EXPERT = 0x04;
constexpr uint8_t ENGLISH = 0x40;

enum class Branch { Caloric, Solar };

// A menu path: for each level the entry's index, reached with Down from the
// first entry and opened with Enter.
std::vector<std::string> path(const std::vector<int>& entries) {
    std::vector<std::string> keys;
    for (int e : entries) {
        for (int i = 0; i < e; ++i) keys.push_back(KEY_DOWN);
        keys.push_back(KEY_ENTER);
    }
    return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HeaterMenuTest : public WidgetTest {
protected:
    void fresh(int firmware = 20, uint8_t settings = EXPERT) {
        connectTo(sim::MODEL_VELMORA, firmware);
        settingsMemory.displaySettings = settings;
    }
    // Runs the branch with the keys, then Esc until it has returned.
    void runBranch(Branch branch, const std::vector<std::string>& keys) {
        const std::vector<std::string> all = keys + std::vector<std::string>(6, KEY_ESC);
        EXPECT_EQ(runWithKeys(all, [&] { branch == Branch::Caloric ? runCaloricHeaterMenu() : runSolarHeaterMenu(); }),
                  -1);
    }
    // Registers written over the line other than the command register.
    std::vector<std::pair<uint8_t, uint16_t>> writes() {
        std::vector<std::pair<uint8_t, uint16_t>> w;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] != 0) w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
    // Commands other than the redraw command.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        for (uint16_t v : controller().commands())
            if (v != REDRAWN) c.push_back(v);
        return c;
    }
};

using Writes = std::vector<std::pair<uint8_t, uint16_t>>;

// Every temperature of both branches: one step up from just above min shows
// the step factor; two steps down from there stop at min, two steps up from
// just below max stop at max. The controller keeps what was written.
TEST_F(HeaterMenuTest, TemperaturesStepAndStopAtBothEndsOfTheirRanges) {
    struct Case {
        const char* name;
        Branch branch;
        std::vector<int> path;
        uint8_t reg;
        int16_t min, max, step;
    };
    const std::vector<Case> cases = {
        {"Badtemperatur", Branch::Caloric, {1}, 11, 50, 450, 5},
        {"Hysterese", Branch::Caloric, {2, 0}, 22, 4, 150, 2},
        {"Bad-Frostschutz", Branch::Caloric, {4, 1}, 13, -300, 150, 5},
        {"Min-Badtemp", Branch::Caloric, {5, 0}, 14, -300, 400, 5},
        {"Max-Badtemp", Branch::Caloric, {5, 1}, 15, 150, 990, 5},
        {"Kalibrieren (pool)", Branch::Caloric, {6}, 24, -150, 150, 1},
        {"max. Badtemperat", Branch::Solar, {1}, 10, 150, 450, 5},
        {"Differenztemp.", Branch::Solar, {2}, 9, 6, 200, 2},
        {"Hysterese Solar Max", Branch::Solar, {3, 0, 0}, 21, 4, 150, 2},
        {"Hysterese Solar Diff", Branch::Solar, {3, 0, 1}, 20, 4, 150, 2},
        {"Kühlung Über", Branch::Solar, {5, 0}, 12, 200, 990, 5},
        {"Solarkühl Diff", Branch::Solar, {5, 1}, 8, 6, 200, 2},
        {"Koll Frostschutz", Branch::Solar, {6, 1}, 16, -300, 400, 5},
        {"Koll Überhitzsch", Branch::Solar, {6, 2}, 17, 500, 1300, 5},
        {"Min-Kolltemp", Branch::Solar, {7, 0}, 18, -300, 200, 5},
        {"Max-Kolltemp", Branch::Solar, {7, 1}, 19, 450, 1500, 5},
        {"Kalibrieren Bad-Fühler", Branch::Solar, {8, 0}, 24, -150, 150, 1},
        {"Kalibrieren Koll-Fühler", Branch::Solar, {8, 1}, 23, -150, 150, 1},
    };
    struct Run {
        const char* what;
        int16_t Case::*from;  // min or max
        int fromSteps;        // steps of the case's factor away from it
        std::vector<std::string> keys;
        int expectedSteps;    // written: from + this many steps
    };
    const std::vector<Run> runs = {
        {"one step", &Case::min, 1, {KEY_UP, KEY_ENTER}, 2},
        {"stops at min", &Case::min, 1, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, 0},
        {"stops at max", &Case::max, -1, {KEY_UP, KEY_UP, KEY_ENTER}, 0},
    };
    for (const Case& c : cases) {
        for (const Run& r : runs) {
            SCOPED_TRACE(std::string(c.name) + ": " + r.what);
            fresh();
            controller().setRegister(37, 0);  // both sensors sound
            const int16_t start = static_cast<int16_t>(c.*(r.from) + r.fromSteps * c.step);
            const int16_t expected = static_cast<int16_t>(c.*(r.from) + r.expectedSteps * c.step);
            controller().setRegister(c.reg, static_cast<uint16_t>(start));
            runBranch(c.branch, path(c.path) + r.keys);
            EXPECT_EQ(writes(), (Writes{{c.reg, static_cast<uint16_t>(expected)}}));
            EXPECT_EQ(static_cast<int16_t>(controller().reg(c.reg)), expected);
            EXPECT_TRUE(commands().empty());
        }
    }
}

// The frost protection takes -30.0 and never -30.5.
TEST_F(HeaterMenuTest, FrostProtectionAcceptsMinus30ButNotMinus30Point5) {
    fresh();
    controller().setRegister(13, static_cast<uint16_t>(-300));
    runBranch(Branch::Caloric, path({4, 1}) + std::vector<std::string>{KEY_DOWN});
    EXPECT_TRUE(everShown("-30.0°C"));
    EXPECT_FALSE(everShown("-30.5°C"));
    EXPECT_TRUE(writes().empty()) << "left with Esc";
}

// Choices: the stored value preselected, the command with the choice shifted
// into its field, and the field as the controller keeps it.
TEST_F(HeaterMenuTest, ChoicesSendTheirCommandsAndTheControllerKeepsThem) {
    struct Case {
        const char* name;
        Branch branch;
        int firmware;
        uint8_t reg;
        uint16_t before;
        std::vector<std::string> keys;
        std::vector<uint16_t> commands;
        uint16_t after;
    };
    const std::vector<std::string> down1 = {KEY_DOWN, KEY_ENTER};
    const std::vector<std::string> down2 = {KEY_DOWN, KEY_DOWN, KEY_ENTER};
    const std::vector<std::string> esc = {KEY_DOWN, KEY_ESC};
    const std::vector<Case> cases = {
        {"heater Auto to Hand Ein", Branch::Caloric, 20, 4, 0x0000, path({0}) + down2, {0x0620}, 0x0020},
        {"heater Hand Ein wraps to Auto", Branch::Caloric, 20, 4, 0x0024, path({0}) + down1, {0x0600}, 0x0004},
        {"heater mode Esc", Branch::Caloric, 20, 4, 0x0010, path({0}) + esc, {}, 0x0010},
        {"filter for heating", Branch::Caloric, 20, 5, 0x0011, path({3, 0}) + down1, {0x0902}, 0x0012},
        {"heating only with filter", Branch::Caloric, 20, 5, 0x0011, path({3, 1}) + down1, {0x0A04}, 0x0015},
        {"heating only without solar", Branch::Caloric, 20, 5, 0x0011, path({3, 2}) + down1, {0x0B08}, 0x0019},
        {"heater manual-on protection on", Branch::Caloric, 20, 6, 0x8000, path({4, 0}) + down1, {0x2040}, 0x8040},
        {"heater manual-on protection off", Branch::Caloric, 18, 6, 0x0040, path({4, 0}) + down1, {0x2000}, 0x0000},
        {"caloric test: filter on", Branch::Caloric, 20, 6, 0x0000, path({2, 2, 2, 0}) + down1, {0x1F41}, 0x0001},
        {"caloric test: solar on", Branch::Caloric, 20, 6, 0x0000, path({2, 2, 2, 1}) + down1, {0x1F42}, 0x0002},
        {"caloric test: caloric off", Branch::Caloric, 20, 6, 0x003F, path({2, 2, 2, 2}) + down1, {0x1F04}, 0x003B},
        {"caloric test: Esc", Branch::Caloric, 20, 6, 0x0000, path({2, 2, 2, 2}) + esc, {}, 0x0000},
        // Esc in "Was einschalten" comes back on it: Enter opens it again.
        {"caloric test: back on Was einschalten", Branch::Caloric, 20, 6, 0x0000,
         path({2, 2, 2}) + std::vector<std::string>{KEY_ESC, KEY_ENTER, KEY_ENTER} + down1, {0x1F41}, 0x0001},
        {"solar Auto to Aus", Branch::Solar, 20, 4, 0x0010, path({0}) + down1, {0x0504}, 0x0014},
        {"solar Aus to Hand Ein", Branch::Solar, 20, 4, 0x0004, path({0}) + down1, {0x0508}, 0x0008},
        {"filter for solar", Branch::Solar, 20, 5, 0x0011, path({4, 0}) + down2, {0x0C00}, 0x0001},
        {"solar only with filter", Branch::Solar, 20, 5, 0x0011, path({4, 1}) + down1, {0x0D40}, 0x0051},
        {"solar manual-on protection", Branch::Solar, 20, 6, 0x0040, path({6, 0}) + down1, {0x2580}, 0x8040},
        {"solar time-of-day alarm", Branch::Solar, 20, 6, 0x8000, path({7, 2}) + down1, {0x2440}, 0xC000},
        {"solar test: filter on", Branch::Solar, 20, 6, 0x0007, path({3, 2, 2, 0}) + down1, {0x1F48}, 0x000F},
        {"solar test: solar on", Branch::Solar, 20, 6, 0x0000, path({3, 2, 2, 1}) + down1, {0x1F50}, 0x0010},
        {"solar test: caloric on", Branch::Solar, 20, 6, 0x0000, path({3, 2, 2, 2}) + down1, {0x1F60}, 0x0020},
        {"solar test: filter off", Branch::Solar, 20, 6, 0x0009, path({3, 2, 2, 0}) + down1, {0x1F08}, 0x0001},
        {"solar test: back on Was einschalten", Branch::Solar, 20, 6, 0x0000,
         path({3, 2, 2}) + std::vector<std::string>{KEY_ESC, KEY_ENTER, KEY_ENTER} + down1, {0x1F48}, 0x0008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.firmware);
        controller().setRegister(c.reg, c.before);
        runBranch(c.branch, c.keys);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(controller().reg(c.reg), c.after);
        EXPECT_TRUE(writes().empty());
    }
}

// Every entry of the test menu first reads its test register; "Was
// einschalten" too, before register 6 and its switch-on bits.
TEST_F(HeaterMenuTest, WhatToSwitchOnReadsTheTestRegisterFirst) {
    struct Case {
        const char* name;
        Branch branch;
        std::vector<int> path;
        uint8_t testRegister;
    };
    const std::vector<Case> cases = {
        {"caloric", Branch::Caloric, {2, 2, 2, 0}, 29},
        {"solar", Branch::Solar, {3, 2, 2, 0}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        runBranch(c.branch, path(c.path) + std::vector<std::string>{KEY_ESC});
        EXPECT_EQ(registersRead(), (std::vector<uint8_t>{c.testRegister, 6}));
    }
}

// What was chosen is marked when the entry is opened again.
TEST_F(HeaterMenuTest, AChosenSettingIsMarkedWhenReopened) {
    fresh();
    controller().setRegister(4, 0);
    runBranch(Branch::Caloric, path({0}) + std::vector<std::string>{KEY_DOWN, KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(commands(), std::vector<uint16_t>{0x0610});
    EXPECT_TRUE(everShown("*Aus ")) << "marked on the second opening";
    EXPECT_TRUE(everShown("*Auto ")) << "the first opening";
}

// Bytes of registers: duration and interval of both tests, and the two
// delays that share register 33 (written whole, also after Esc).
TEST_F(HeaterMenuTest, ByteSettingsWriteTheWholeRegisterBack) {
    struct Case {
        const char* name;
        Branch branch;
        std::vector<int> path;
        uint8_t reg;
        uint16_t before;
        std::vector<std::string> keys;
        uint16_t written;
        std::string line2;  // the prompt with the value at the end
    };
    const std::vector<std::string> up2 = {KEY_UP, KEY_UP, KEY_ENTER};
    const std::vector<std::string> down2 = {KEY_DOWN, KEY_DOWN, KEY_ENTER};
    const std::vector<Case> cases = {
        {"caloric delay to 255, solar's kept", Branch::Caloric, {2, 1}, 33, 0x0AFE, up2, 0x0AFF, "nach 255 Sek    "},
        {"caloric delay to 0, solar's kept", Branch::Caloric, {2, 1}, 33, 0x0A01, down2, 0x0A00, "nach 000 Sek    "},
        {"caloric delay Esc writes back as read", Branch::Caloric, {2, 1}, 33, 0x1405, {KEY_UP, KEY_ESC}, 0x1405,
         "nach 006 Sek    "},
        {"solar delay to 255, caloric's kept", Branch::Solar, {3, 1}, 33, 0xFE0A, up2, 0xFF0A, "nach 255 Sek    "},
        {"solar delay to 0, caloric's kept", Branch::Solar, {3, 1}, 33, 0x010A, down2, 0x000A, "nach 000 Sek    "},
        {"caloric test duration to 10", Branch::Caloric, {2, 2, 0}, 29, 0x3C0B, down2, 0x3C0A, "010 Sek         "},
        {"caloric test duration to 255", Branch::Caloric, {2, 2, 0}, 29, 0x3CFE, up2, 0x3CFF, "255 Sek         "},
        {"caloric test interval to 10", Branch::Caloric, {2, 2, 1}, 29, 0x0B1E, down2, 0x0A1E, "010 Min         "},
        {"caloric test interval to 255", Branch::Caloric, {2, 2, 1}, 29, 0xFE1E, up2, 0xFF1E, "255 Min         "},
        {"solar test duration to 10", Branch::Solar, {3, 2, 0}, 30, 0x3C0B, down2, 0x3C0A, "010 Sek         "},
        {"solar test interval to 255", Branch::Solar, {3, 2, 1}, 30, 0xFE1E, up2, 0xFF1E, "255 Min         "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(c.reg, c.before);
        runBranch(c.branch, path(c.path) + c.keys);
        EXPECT_EQ(writes(), (Writes{{c.reg, c.written}}));
        EXPECT_EQ(controller().reg(c.reg), c.written);
        EXPECT_TRUE(everShown(c.line2)) << "the value on its prompt";
    }
}

// A broken or shorted sensor is reported instead of calibrated; open wins.
TEST_F(HeaterMenuTest, SensorFaultsBlockTheCalibration) {
    struct Case {
        const char* name;
        Branch branch;
        std::vector<int> path;
        uint8_t faults;  // high byte of register 37
        const char* sensor;
        const char* shown;
        const char* notShown;
    };
    const char* OPEN = "unterbrochen!";
    const char* SHORTED = "kurzgeschlossen!";
    const std::vector<Case> cases = {
        {"pool open", Branch::Caloric, {6}, 0x40, "Badfühler", OPEN, SHORTED},
        {"pool shorted", Branch::Caloric, {6}, 0x80, "Badfühler", SHORTED, OPEN},
        {"pool both", Branch::Caloric, {6}, 0xC0, "Badfühler", OPEN, SHORTED},
        {"pool from solar, collector faults aside", Branch::Solar, {8, 0}, 0xB0, "Badfühler", SHORTED, OPEN},
        {"collector open", Branch::Solar, {8, 1}, 0x10, "Kollektorfühler", OPEN, SHORTED},
        {"collector shorted", Branch::Solar, {8, 1}, 0x20, "Kollektorfühler", SHORTED, OPEN},
        {"collector both", Branch::Solar, {8, 1}, 0x30, "Kollektorfühler", OPEN, SHORTED},
        {"collector from solar, pool faults aside", Branch::Solar, {8, 1}, 0xD0, "Kollektorfühler", OPEN, SHORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controller().setRegister(37, static_cast<uint16_t>(c.faults << 8));
        // The first Esc that unwinds ends the notice.
        runBranch(c.branch, path(c.path));
        EXPECT_TRUE(everShown(c.sensor));
        EXPECT_TRUE(everShown(c.shown));
        EXPECT_FALSE(everShown(c.notShown));
        EXPECT_FALSE(everShown("°C=")) << "no editor";
        EXPECT_TRUE(writes().empty());
    }
}

// The calibration shows the offset and the temperature it would correct.
TEST_F(HeaterMenuTest, CalibrationShowsOffsetAndCorrectedTemperature) {
    fresh();
    controller().setRegister(37, 0);
    controller().setRegister(1, 265);  // the pool reads 26.5 with an offset of 0.5
    controller().setRegister(24, 5);
    runBranch(Branch::Caloric, path({6}) + std::vector<std::string>{KEY_UP});
    EXPECT_TRUE(everShown("Bad Kalibrieren"));
    EXPECT_TRUE(everShown("  0.5°C= 26.5°C"));
    EXPECT_TRUE(everShown("  0.6°C= 26.6°C"));
    EXPECT_TRUE(writes().empty()) << "left with Esc";
}

// The manual-on protection of the heater lasts 3 hours from firmware 19 on;
// the solar heater's always 8.
TEST_F(HeaterMenuTest, ManualOnProtectionTextByFirmware) {
    struct Case {
        Branch branch;
        int firmware;
        const char* shown;
        const char* notShown;
    };
    const std::vector<Case> cases = {
        {Branch::Caloric, 18, "nach 8 Stunden", "nach 3 Stunden"},
        {Branch::Caloric, 19, "nach 3 Stunden", "nach 8 Stunden"},
        {Branch::Solar, 18, "nach 8 Stunden", "nach 3 Stunden"},
        {Branch::Solar, 20, "nach 8 Stunden", "nach 3 Stunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware));
        fresh(c.firmware);
        controller().setRegister(6, 0);
        runBranch(c.branch, path({c.branch == Branch::Caloric ? 4 : 6, 0}) + std::vector<std::string>{KEY_DOWN});
        EXPECT_TRUE(everShown(c.shown));
        EXPECT_FALSE(everShown(c.notShown));
        EXPECT_TRUE(commands().empty()) << "left with Esc";
    }
}

// The branch menus in both languages, as the controller stores them, and
// the expert entries only in the expert mode.
TEST_F(HeaterMenuTest, BranchMenusByLanguageAndUserMode) {
    struct Case {
        const char* name;
        Branch branch;
        uint8_t settings;
        std::vector<std::string> keys;  // moves in the branch menu
        std::string line1, line2;
    };
    const std::vector<Case> cases = {
        {"German", Branch::Caloric, EXPERT, {KEY_DOWN, KEY_DOWN}, "KONVENT. HEIZUNG", "Regler Einstell."},
        {"English", Branch::Caloric, EXPERT | ENGLISH, {KEY_UP}, "CALORIC HEATER  ", "Calibrate       "},
        {"simple mode wraps after the set temperature", Branch::Caloric, 0, {KEY_DOWN, KEY_DOWN}, "KONVENT. HEIZUNG",
         "Auto-Aus-Hand   "},
        {"simple mode wraps up to the set temperature", Branch::Caloric, 0, {KEY_UP}, "KONVENT. HEIZUNG",
         "Badtemperatur   "},
        {"solar English keeps its spelling", Branch::Solar, EXPERT | ENGLISH, {KEY_DOWN, KEY_DOWN}, "SOLARHEATER     ",
         "Differncetemp.  "},
        {"solar German", Branch::Solar, EXPERT, {KEY_UP}, "SOLARHEIZUNG    ", "Kalibrieren     "},
        {"solar simple mode", Branch::Solar, 0, {KEY_UP}, "SOLARHEIZUNG    ", "max. Badtemperat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(20, c.settings);
        // Esc leaves the branch menu without drawing again.
        runBranch(c.branch, c.keys);
        EXPECT_EQ(displayLine(1), c.line1);
        EXPECT_EQ(displayLine(2), c.line2);
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(commands().empty());
    }
}

}  // namespace
