// The Info screen's panes and the schedule look-ahead against the simulated
// controller: tables of controller states and the exact display lines they
// give, with the alarm tones they sound.
#include "link/transactions.h"
#include "monitor/info_panes.h"
#include "monitor/monitor_state.h"
#include "monitor/schedule_lookahead.h"
#include "session/controller_status.h"
#include "support/connected_fixture.h"
#include "support/tone_log.h"
#include "panel/display.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Registers = std::vector<std::pair<uint8_t, uint16_t>>;

// Bit of displaySettings that prepare sets for every pane case; the alarm counts in the tables are
// taken with it on, and the SystemPane cases keep it when they replace the whole byte.
constexpr uint8_t SOUNDS_ON = 0x08;
// Bit of displaySettings that, in the SystemPane table, turns the right end of the first line from
// "-easy-" into "expert".
constexpr uint8_t EXPERT = 0x04;

// One row of a pane table: registers written into the simulated controller, flags and the off
// switch put straight into controllerStatus, the info phase to draw with, and the two 16-cell
// lines and the alarm count expected afterwards.
struct PaneCase {
    const char* name;
    Registers registers;
    uint8_t statusFlags;
    bool off;  // filter, heating and solar switched off
    // Copied into infoPaneState.infoPhase before the draw; the tables show 0 and 1 as the pane's
    // two views, e.g. a filter trip shows "FILTER A L A R M" with a tone at 1 and the last current
    // with no tone at 0.
    uint8_t phase;
    std::string first, second;  // the pane's two display lines
    // Number of "alarm" entries in toneLog after the draw; a case with two faults still expects 1
    // where the pane sounds once.
    int alarms;
};

// Each case reconnects through prepare, then draws one pane with the display origin at column 61,
// row 5, and reads the pane's two lines back from the display cells.
class InfoPaneTest : public ConnectedTest {
protected:
    // Values not listed in registers keep whatever the simulated controller holds after connectTo;
    // the tables expect bath 26.5°C (register 1) and collector 42.0°C (register 0) there.
    void prepare(const Registers& registers, uint8_t flags, bool off, int model = sim::MODEL_VELMORA,
                 int firmware = 20) {
        connectTo(model, firmware);
        settingsMemory.displaySettings = SOUNDS_ON;
        settingsMemory.settingsBytes[0] = 100;  // motor-current factor
        // Pairs are applied in order, so a register listed twice ends with its later value.
        for (const auto& [reg, value] : registers) controller().setRegister(reg, value);
        // The status flags and off switches go into the cache directly rather than through
        // controller registers, so a case chooses them without the controller's own logic.
        controllerStatus.statusFlags = flags;
        controllerStatus.filterOff = controllerStatus.heatingOff = controllerStatus.solarOff = off;
        // The periodic tasks have just run: the cached status is the test's.
        monitorState.tasksHaveRun = true;
        monitorState.lastTaskRun = static_cast<uint32_t>(virt::now());
    }
    // Clock chip bytes are BCD.
    void setClock(uint8_t weekday, uint8_t hour, uint8_t minute) {
        // Weekday is written as a plain number (1 is Mo, 7 is So, 0 gives "Wochentag?" in the
        // tables); hour and minute are converted, so 12:30 becomes 0x12 and 0x30. Addresses 1 and
        // 2 are the ones clockReads counts in NextSwitchTime.
        controller().setClockByte(3, weekday, virt::now());
        controller().setClockByte(2, binToBcd(hour), virt::now());
        controller().setClockByte(1, binToBcd(minute), virt::now());
    }
    // Reads of one clock address.
    long clockReads(uint8_t address) {
        // A request counts when its first frame byte is 0x01 and its second is the address.
        const auto& r = controller().requests();
        return std::count_if(r.begin(), r.end(),
                             [&](const sim::Request& q) { return q.frame[0] == 0x01 && q.frame[1] == address; });
    }
    // Display line n of the Info screen.
    static std::string line(int n) { return cells(61, 5 + n, 16); }
    static long alarms() { return std::count(toneLog.played.begin(), toneLog.played.end(), "alarm"); }

    // draw is a plain function pointer, so only functions or captureless lambdas fit. run is
    // expected to give -1 when the piece returns normally. Each case checks lines firstLine and
    // firstLine + 1.
    void check(void (*draw)(), int firstLine, const std::vector<PaneCase>& cases, int model = sim::MODEL_VELMORA) {
        for (const PaneCase& c : cases) {
            SCOPED_TRACE(c.name);
            prepare(c.registers, c.statusFlags, c.off, model);
            EXPECT_EQ(run([&] {
                          setLcdOrigin(61, 5);
                          infoPaneState.infoPhase = c.phase;
                          draw();
                      }),
                      -1);
            EXPECT_EQ(line(firstLine), c.first);
            EXPECT_EQ(line(firstLine + 1), c.second);
            EXPECT_EQ(alarms(), c.alarms);
            EXPECT_FALSE(numberFormat.decimalPoint) << "the pane leaves the number format as it found it";
        }
    }
    // What a look-ahead prints on a blank line.
    std::string lookAhead(void (*show)(), uint8_t phase = 1) {
        EXPECT_EQ(run([&] {
                      setLcdOrigin(61, 5);
                      infoPaneState.infoPhase = phase;
                      moveLcd(0, 0);
                      show();
                      padLine();
                  }),
                  -1);
        return line(0);
    }
};

// Status flag 0x10 is the relay case and 0x20 the trip case; the same trip at phase 0 shows the
// current and motor-protection value without a tone.
TEST_F(InfoPaneTest, FilterPane) {
    check(drawFilterPane, 0, {
        {"relay fault, alarm view", {{7, 0x0000}}, 0x10, true, 1, "FILTER A L A R M", "Relais prüfen!  ", 1},
        {"trip with automatic resets left", {{32, 0x0504}}, 0x20, true, 1, "FILTER A L A R M", "Reset 2/5 00:05 ", 1},
        {"trip, manual reset only", {{32, 0x0000}}, 0x20, true, 1, "FILTER A L A R M", "Reset nur manuel", 1},
        {"trip, detail view", {{36, 0x1800}}, 0x20, true, 0, "FILTER war  1.7A", "Aus: Motsch= 2.4", 0},
        {"pump on by hand", {{2, 0x1800}, {7, 0x0200}}, 0, false, 1, "FILTERstrom 1.7A", "Ein: Hand       ", 0},
        {"backwashing, pump off", {{7, 0x0600}}, 0, true, 0, "FILTER          ", "Aus: Rückspülen ", 0},
        {"motor protection state text", {{7, 0x0D00}}, 0, true, 1, "FILTER          ", "Aus: Motorschutz", 0},
    });
}

// Register 37 bit 0x0040 pairs with the minimum in register 14 and 0x0080 with the maximum in
// register 15, shown in tenths: -105 prints "-10.5°" and 380 prints "38.0°". At phase 0 the same
// alarm shows the set and bath temperatures and stays silent.
TEST_F(InfoPaneTest, HeatingPane) {
    check(drawHeatingPane, 6, {
        {"bath colder than its alarm", {{37, 0x0040}, {14, static_cast<uint16_t>(-105)}}, 0, true, 1,
         "HEIZ ALARM Bad  ", "kälter als-10.5°", 1},
        {"bath warmer than its alarm", {{37, 0x0080}, {15, 380}}, 0, true, 1, "HEIZ ALARM Bad  ", "wärmer als 38.0°", 1},
        {"alarm, detail view", {{37, 0x0040}, {7, 0x0002}}, 0, false, 0, "HEIZ soll=26.0°C", "Ein: Bad=26.5°C ", 0},
        {"frost protection", {{7, 0x0003}}, 0, true, 1, "HEIZfrost= 3.0°C", "Aus: Bad=26.5°C ", 0},
        {"sensor open", {{7, 0x000A}}, 0, true, 1, "HEIZ  A L A R M ", "Aus: Badfühler! ", 1},
        {"measuring test", {{7, 0x0005}, {34, 0x0703}}, 0, false, 1, "HEIZ Bad=26.5°C ", "Ein: MessTest7  ", 0},
        {"delay", {{7, 0x0008}, {35, 0x0C2D}}, 0, false, 1, "HEIZ            ", "Ein: Delay 45   ", 0},
        {"locked by solar", {{7, 0x0006}}, 0, true, 1, "HEIZ            ", "Aus: Verr. Solar", 0},
    });
}

TEST_F(InfoPaneTest, SolarPane) {
    // A solar state with register 6 bit 0x4000 set, used to probe the night alarm hour by hour.
    const Registers night = {{4, 0x0400}, {7, 0x0030}, {6, 0x4000}, {37, 0}};
    // The night alarm goes by the hour in the status cache.
    for (uint8_t hour : {uint8_t{23}, uint8_t{2}, uint8_t{22}, uint8_t{4}}) {
        SCOPED_TRACE(static_cast<int>(hour));
        prepare(night, 0, false);
        controllerStatus.clockHour = hour;
        run([] {
            setLcdOrigin(61, 5);
            infoPaneState.infoPhase = 1;
            drawSolarPane();
        });
        // Expected result per hour: the alarm lines and one tone for 23 and 2, the normal
        // difference view with no tone otherwise.
        const bool alarm = hour == 23 || hour == 2;
        EXPECT_EQ(line(9), alarm ? "SOLAR ALARM     " : "SOLAR soll= 6.0°");
        EXPECT_EQ(line(10), alarm ? "Heizzeit!       " : "Ein: Dif=15.5°C ");
        EXPECT_EQ(alarms(), alarm ? 1 : 0);
    }
    // Register 37 bits 0x0400 and 0x0800 are the collector's low and high alarms against registers
    // 18 and 19; 1200 needs three digits and fills "wärmer als120.0°" with no blank.
    check(drawSolarPane, 9, {
        {"collector colder than its alarm", {{37, 0x0400}, {18, static_cast<uint16_t>(-100)}}, 0, false, 1,
         "SOLAR ALARM Koll", "kälter als-10.0°", 1},
        {"collector warmer, three digits", {{37, 0x0800}, {19, 1200}}, 0, false, 1, "SOLAR ALARM Koll",
         "wärmer als120.0°", 1},
        {"cooling difference", {{7, 0x0050}}, 0, false, 1, "SOLkühDif=- 2.0°", "Ein: Dif=15.5°C ", 0},
        {"bath state", {{7, 0x0020}}, 0, false, 1, "SOLAR max=30.0°C", "Ein: Bad=26.5°C ", 0},
        {"collector sensor fault", {{7, 0x00D0}}, 0, true, 0, "SOLAR  A L A R M", "Aus: Kollfühler!", 1},
        {"delay uses the high byte", {{7, 0x00B0}, {35, 0x0C2D}}, 0, false, 1, "SOLAR           ", "Ein: Delay 12   ", 0},
        {"overheated", {{7, 0x0070}}, 0, false, 1, "SOLARkolMa=90.0°", "Ein: Kol=42.0°C ", 0},
    });
}

// Dif is collector minus bath: 42.0 - 26.5 = 15.5, with bath -10.5 it is 42.0 + 10.5 = 52.5, and
// 110.5 - 100.5 = 10.0. A faulty sensor replaces its value and the difference with text.
TEST_F(InfoPaneTest, SensorPane) {
    check(drawSensorPane, 12, {
        {"both fine", {{37, 0}}, 0, false, 1, "Bad=26.5°  Dif= ", "Kol=42.0°  15.5°", 0},
        {"bath sensor open", {{37, 0x4000}}, 0, false, 1, "Bad=UNTERBROCHEN", "Kol=42.0°       ", 1},
        {"collector sensor short", {{37, 0x2000}}, 0, false, 1, "Bad=26.5°       ", "Kol=KURZSCHLUSS ", 1},
        {"both open: one tone", {{37, 0x5000}}, 0, false, 1, "Bad=UNTERBROCHEN", "Kol=UNTERBROCHEN", 1},
        {"negative bath", {{1, static_cast<uint16_t>(-105)}}, 0, false, 1, "Bad=-10.5° Dif= ", "Kol=42.0°  52.5°", 0},
        {"three digits", {{1, 1005}, {0, 1105}}, 0, false, 1, "Bad=100.5° Dif= ", "Kol=110.5° 10.0°", 0},
    });
}

// The system pane needs model, firmware, device name and weekday per case, so it has its own row
// type instead of PaneCase.
TEST_F(InfoPaneTest, SystemPane) {
    struct Case {
        const char* name;
        int model, firmware;
        std::string deviceName;
        Registers registers;
        uint8_t displaySettings;
        uint8_t weekday, phase;
        std::string first, second;
        int alarms;
    };
    // In phase 1 the first line shows the device name, or model and version when firmware is 14 or
    // the name is blank (20 prints "v2.0", 14 prints "v1.4"); phase 0 shows the run state and a
    // clock with either the universal output or the device temperature from register 40.
    const std::vector<Case> cases = {
        {"name, expert, date", 4, 20, "Testbad ", {}, SOUNDS_ON | EXPERT, 3, 1, "Testbad   expert", "15-06-05 Mi     ", 0},
        {"firmware 14 shows the version", 4, 14, "Testbad ", {}, SOUNDS_ON, 7, 1, "VEL v1.4  -easy-", "15-06-05 So     ", 0},
        {"blank name shows the version", 4, 20, "        ", {}, SOUNDS_ON, 1, 1, "VEL v2.0  -easy-", "15-06-05 Mo     ", 0},
        {"no weekday", 5, 20, "Testbad ", {}, SOUNDS_ON, 0, 1, "Testbad   -easy-", "15-06-05 ?WTag? ", 0},
        // The name's bytes 1 to 7 are the display's own glyphs; bytes the
        // display takes as controls are blanks, so the name keeps its width.
        {"umlauts and the arrow in the name", 4, 20, "\x01\x02\x03\x04\x05\x06\x07" "A", {}, SOUNDS_ON, 3, 1,
         "äöüÄÖÜ↓A  -easy-", "15-06-05 Mi     ", 0},
        {"control bytes in the name", 4, 20, "A\nB\rC\fD\b", {}, SOUNDS_ON, 3, 1, "A B C D   -easy-",
         "15-06-05 Mi     ", 0},
        {"tab and expert mark in the name", 4, 20, "\tBAD^ABC", {}, SOUNDS_ON, 3, 1, " BAD ABC  -easy-",
         "15-06-05 Mi     ", 0},
        {"off, universal output on", 4, 20, "Testbad ", {{4, 0x8000}, {6, 0x0008}}, SOUNDS_ON, 3, 0, "VEL v2.0  Aus   ",
         "07:05:45  UA=Ein", 0},
        {"only the setting of the output on", 4, 20, "Testbad ", {{6, 0x0800}}, SOUNDS_ON, 3, 0, "VEL v2.0  Auto  ",
         "07:05:45  UA=Aus", 0},
        {"other models: device temperature", 5, 20, "Testbad ", {{40, 385}}, SOUNDS_ON, 3, 0, "KRT v2.0  Auto  ",
         "07:05:45  38.5°C", 0},
        {"English", 6, 20, "Testbad ", {{4, 0x8000}}, SOUNDS_ON | 0x40, 3, 0, "KRT v2.0  off   ", "07:05:45  38.5°C", 0},
        {"universal input alarm", 5, 20, "Testbad ", {{167, 0x4000}}, SOUNDS_ON, 3, 1, "KRT ALARM Univer",
         "saleingang aktiv", 1},
        {"universal input alarm, other view", 4, 14, "Testbad ", {{167, 0x4000}}, SOUNDS_ON, 3, 0, "VEL v1.4  Auto  ",
         "07:05:45  38.5°C", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.registers, 0, false, c.model, c.firmware);
        // Must follow prepare, which sets displaySettings to SOUNDS_ON alone; the case's byte
        // replaces it whole.
        settingsMemory.displaySettings = c.displaySettings;
        deviceIdentity.deviceName = c.deviceName;
        // Hour and minute come from the status cache and seconds from clock byte 0, so 7, 5 and
        // BCD 0x45 give "07:05:45".
        controllerStatus.clockHour = 7;
        controllerStatus.clockMinute = 5;
        controller().setClockByte(3, c.weekday, 0);
        controller().setClockByte(0, 0x45, 0);  // seconds, BCD
        run([&] {
            setLcdOrigin(61, 5);
            infoPaneState.infoPhase = c.phase;
            drawSystemPane();
        });
        EXPECT_EQ(line(18), c.first);
        EXPECT_EQ(line(19), c.second);
        EXPECT_EQ(alarms(), c.alarms);
    }
}

TEST_F(InfoPaneTest, BackwashPane) {
    // A backwash state with a repeat running, used for the "Wiedh 2/5" case.
    const Registers pending = {{7, 0x2000}, {28, 0x0000}, {31, 0x8503}};
    // The backwash pane also depends on the valve countdown in controllerStatus and on the
    // backwash day byte in settingsBytes[1], which PaneCase does not carry.
    struct Case {
        PaneCase pane;
        uint8_t countdown;
        uint8_t backwashDays;
    };
    // Filter-hour rows work from register 28 (hours between backwashes) and register 26 (filter
    // minutes run): 24 h is 1440 min, 1440 - 1000 = 440 min shows "07:20", 1440 - 1430 shows "10",
    // and 1500 is past the interval and shows zero.
    const std::vector<Case> cases = {
        {{"no valve", {{7, 0x3000}}, 0x80, false, 1, "RÜCKSP kein Vent", "angeschlossen   ", 0}, 0, 0},
        {{"valve position lost", {{4, 0}}, 0x40, false, 1, "RÜCKSP A L A R M", "Filt. VENTIL    ", 1}, 0, 0},
        {{"valve position lost, other view", {{4, 0}}, 0x40, false, 0, "RÜCKSP A L A R M", "Filt. PRÜFEN!   ", 1}, 0, 0},
        {{"lost while switched off", {{4, 0x8000}, {32, 0}}, 0x40, false, 1, "RÜCKSP          ", "Filt. VENTIL    ", 0}, 0, 0},
        {{"lost while off, watched", {{4, 0x8000}, {32, 0x08}}, 0x40, false, 1, "RÜCKSP A L A R M", "Filt. VENTIL    ", 1}, 0, 0},
        {{"valve moving", {{7, 0x3000}, {4, 0x6000}}, 0xC0, false, 1, "RÜCKSP aktiv=Man", "Rück. warte 12  ", 0}, 12, 0},
        {{"off by the controller", {{7, 0x0000}}, 0xC0, false, 1, "RÜCKSP Aus: Gerä", "                ", 0}, 0, 0},
        {{"days and filter hours", {{7, 0x2000}, {28, 0x0018}, {26, 1000}, {31, 0}}, 0xC0, false, 0,
          "RÜCKSP Tag+BetrH", "in 07:20 FiltMin", 0}, 0, 0x01},
        {{"repeat pending", pending, 0xC0, false, 1, "RÜCKSP Wiedh 2/5", "in 05 Minuten   ", 0}, 0, 0x01},
        {{"repeat by filter hours", {{7, 0x2000}, {28, 0x0018}, {26, 1430}, {31, 0x8004}}, 0xC0, false, 1,
          "RÜCKSP Wiedh 1/5", "in 10 FilterMin ", 0}, 0, 0},
        {{"by day, not pending", {{7, 0x5000}}, 0xC0, false, 1, "RÜCKSP aktiv=Tag", "Nachfüllen warte", 0}, 0, 0x01},
        {{"refilling", {{7, 0x3000}, {3, 0xC008}}, 0xC0, false, 1, "RÜCKSP Nachfülle", "Nachfüllen warte", 0}, 0, 0},
        {{"refilling, other view", {{7, 0x3000}, {3, 0xC008}}, 0xC0, false, 0, "RÜCKSP aktiv=Man", "Nachfüllen warte", 0}, 0, 0},
        {{"blower runs", {{7, 0x3000}, {4, 0x2000}, {6, 0x0600}, {38, 90}}, 0xC0, false, 1, "RÜCKSP aktiv=Man",
          "Nach. Gebl 01:30", 0}, 0, 0},
        {{"phase time left", {{7, 0x3000}, {4, 0x6000}, {6, 0}, {38, 125}}, 0xC0, false, 1, "RÜCKSP aktiv=Man",
          "Rück. noch 02:05", 0}, 0, 0},
        {{"state 14", {{7, 0xE000}}, 0xC0, false, 1, "RÜCKSP          ", "                ", 0}, 0, 0},
        {{"state 15", {{7, 0xF000}}, 0xC0, false, 1, "RÜCKSP          ", "                ", 0}, 0, 0},
        {{"state 11 shows a valve phase text", {{7, 0xB000}}, 0xC0, false, 1, "RÜCKSP Nach.    ", "                ", 0}, 0, 0},
        // Past the filter-hour interval the backwash is due: nothing left.
        {{"repeat by filter hours, due", {{7, 0x2000}, {28, 0x0018}, {26, 1500}, {31, 0x8004}}, 0xC0, false, 1,
          "RÜCKSP Wiedh 1/5", "in 00 FilterMin ", 0}, 0, 0},
        {{"days and filter hours, due", {{7, 0x2000}, {28, 0x0018}, {26, 2000}, {31, 0}}, 0xC0, false, 0,
          "RÜCKSP Tag+BetrH", "in 00:00 FiltMin", 0}, 0, 0x01},
        // Bit 7 of the weekday byte names no day, as in the look-ahead.
        {{"the flag bit alone is no backwash day", {{7, 0x2000}, {28, 0}, {31, 0}}, 0xC0, false, 1,
          "RÜCKSP          ", "EXTERN oder HAND", 0}, 0, 0x80},
        {{"days besides the flag bit", {{7, 0x2000}, {28, 0}, {31, 0}}, 0xC0, false, 1,
          "RÜCKSP aktiv=Tag", "am Mo um 00:00  ", 0}, 0, 0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane.name);
        prepare(c.pane.registers, c.pane.statusFlags, c.pane.off);
        // Shown in the valve-moving line, where 12 prints "warte 12".
        controllerStatus.valveCountdown = c.countdown;
        // Bit 0 is Monday, as 0x81 prints "am Mo"; bit 7 alone (0x80) counts as no day.
        settingsMemory.settingsBytes[1] = c.backwashDays;
        run([&] {
            setLcdOrigin(61, 5);
            infoPaneState.infoPhase = c.pane.phase;
            drawBackwashPane();
        });
        EXPECT_EQ(line(3), c.pane.first);
        EXPECT_EQ(line(4), c.pane.second);
        EXPECT_EQ(alarms(), c.pane.alarms);
    }
}

// Checks the order of register reads, not the text: register 4 first, then 7, then the
// step-specific register (32 or 3), then 4 once more.
TEST_F(InfoPaneTest, BackwashPaneReadsEachRegisterWhereItsStepNeedsIt) {
    struct Case {
        const char* name;
        int model;
        Registers registers;
        uint8_t statusFlags;
        std::vector<uint8_t> reads;
    };
    const std::vector<Case> cases = {
        // Register 4 of the first step tells whether it is switched off.
        {"position lost while switched off", 4, {{4, 0x8000}, {7, 0x3000}, {32, 0}}, 0x40, {4, 7, 32, 4}},
        {"position lost", 4, {{4, 0}, {7, 0x3000}}, 0x40, {4, 7, 4}},
        // Register 3 is read on every model; only the VELMORA refills.
        {"manual backwash, VELMORA", 4, {{4, 0}, {7, 0x3000}}, 0xC0, {4, 7, 3, 4}},
        {"manual backwash, KRT04", 5, {{4, 0}, {7, 0x3000}}, 0xC0, {4, 7, 3, 4}},
        {"manual backwash, KRT03", 6, {{4, 0}, {7, 0x3000}}, 0xC0, {4, 7, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.registers, c.statusFlags, false, c.model);
        controllerStatus.valveCountdown = 0;
        run([&] {
            setLcdOrigin(61, 5);
            infoPaneState.infoPhase = 1;
            drawBackwashPane();
        });
        // registersRead() lists the register numbers in the order the pane asked for them.
        EXPECT_EQ(registersRead(), c.reads);
    }
}

// Register 164 holds the level state; phase 1 shows the arrow legend and phase 0 the electrode
// glyphs. Overflow and fill errors sound in both views, while an exceeded forced-on time only
// changes the text.
TEST_F(InfoPaneTest, LevelPane) {
    check(drawLevelPane, 15, {
        {"absent, legend", {{164, 0x0000}, {4, 0}}, 0, false, 1, "NIV  nicht      ", "↑23↓ vorhanden! ", 0},
        {"absent, electrodes", {{164, 0x0000}, {4, 0}}, 0, false, 0, "NIV  nicht      ", "OOOO vorhanden! ", 0},
        {"mode 2, electrodes", {{164, 0x0905}, {4, 0}}, 0, false, 0, "NIV  Filter     ", "█  █            ", 0},
        {"mode 2, legend", {{164, 0x0905}, {4, 0}}, 0, false, 1, "NIV  Freigabe   ", "↑  ↓            ", 0},
        {"mode 1, electrodes", {{164, 0x0103}, {4, 0}}, 0, false, 0, "NIV             ", "█               ", 0},
        {"mode 1, legend", {{164, 0x0103}, {4, 0}}, 0, false, 1, "NIV             ", "↑               ", 0},
        {"electrode fault", {{164, 0x1103}, {4, 0}}, 0, false, 1, "NIV  A L A R M  ", "Elektrodenfehler", 1},
        {"overflow", {{164, 0x0143}, {4, 0}}, 0, false, 1, "NIV  Überfüllung", "↑               ", 1},
        {"overflow, other view", {{164, 0x0143}, {4, 0}}, 0, false, 0, "NIV  A L A R M  ", "█               ", 1},
        {"dry run", {{164, 0x8003}, {4, 0}}, 0, false, 1, "NIV  Trockenlauf", "↑               ", 1},
        {"forced on, time exceeded", {{164, 0x2083}, {4, 0}}, 0, false, 1, "NIV  überschritt", "↑               ", 0},
        {"forced on, time exceeded, other", {{164, 0x2083}, {4, 0}}, 0, false, 0, "NIV  MaxZwangEin", "O               ", 0},
        {"forced on", {{164, 0x0083}, {4, 0}}, 0, false, 1, "NIV  Zwangs Ein ", "↑               ", 0},
        {"fill error and fill time", {{164, 0x4123}, {4, 0}}, 0, false, 1, "NIV  A L A R M  ", "↑    Füllfehler ", 1},
        {"fill time, electrodes", {{164, 0x4123}, {4, 0}}, 0, false, 0, "NIV  A L A R M  ", "█    MaxFüllzeit", 1},
        {"refill valve open", {{164, 0x0003}, {4, 0x1000}}, 0, false, 1, "NIV             ", "↑    Nachfüllen ", 0},
        {"no automatic refill", {{164, 0x0002}, {4, 0}}, 0, false, 1, "NIV             ", "↑    Hand Aus   ", 0},
        {"no automatic refill, electrodes", {{164, 0x0002}, {4, 0}}, 0, false, 0, "NIV             ", "O    Nachfüllen ", 0},
        {"switched off", {{164, 0x0003}, {4, 0x8000}}, 0, false, 1, "NIV  Gerät Aus  ", "↑               ", 0},
    });
}

TEST_F(InfoPaneTest, NextSwitchTime) {
    using Program = std::array<uint8_t, 5>;
    // Bit 7 of the day byte marks a record disabled, so OFF never matches a day.
    constexpr Program OFF = {0x80, 0, 0, 0, 0};
    struct Case {
        const char* name;
        // Each record is the day byte, start hour, start minute, end hour and end minute; 0x01 is
        // Monday, 0x04 Wednesday, 0x7F every day, and an end of 23:60 runs to midnight, so 0:00 to
        // 23:60 every day shows "immer".
        std::vector<Program> programs;  // records 0.., the rest off
        uint8_t weekday, hour, minute;
        bool pumpOn;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"end of the period", {{0x1F, 8, 0, 12, 0}}, 3, 10, 0, true, "bis 12:00       "},
        {"joined periods", {{0x1F, 8, 0, 12, 0}, {0x1F, 12, 0, 16, 0}}, 3, 10, 0, true, "bis 16:00       "},
        {"joined in the other order", {{0x1F, 12, 0, 16, 0}, {0x1F, 8, 0, 12, 0}}, 3, 10, 0, true, "bis 16:00       "},
        {"over midnight", {{0x7F, 22, 0, 23, 60}, {0x7F, 0, 0, 6, 0}}, 1, 23, 0, true, "bis Di06:00     "},
        {"Sunday to Monday", {{0x7F, 22, 0, 23, 60}, {0x01, 0, 0, 6, 0}}, 7, 23, 0, true, "bis Mo06:00     "},
        {"round the clock", {{0x7F, 0, 0, 23, 60}}, 5, 9, 0, true, "immer           "},
        {"next start next week", {{0x01, 8, 0, 12, 0}}, 5, 13, 0, false, "bis Mo08:00     "},
        {"next start today", {{0x7F, 8, 0, 12, 0}, {0x7F, 14, 0, 20, 0}}, 3, 12, 30, false, "bis 14:00       "},
        {"a start this very minute counts", {{0x7F, 12, 30, 14, 0}}, 3, 12, 30, false, "bis 12:30       "},
        {"earliest start wins", {{0x7F, 18, 0, 20, 0}, {0x7F, 14, 5, 20, 0}}, 3, 12, 30, false, "bis 14:05       "},
        {"all disabled", {}, 3, 12, 0, false, "immer           "},
        {"disabled days are skipped", {{0x81, 8, 0, 12, 0}, {0x04, 7, 0, 9, 0}}, 1, 12, 0, false, "bis Mi07:00     "},
        {"no weekday, pump on", {{0x7F, 8, 0, 12, 0}}, 0, 10, 0, true, "Wochentag?      "},
        {"no weekday, pump off", {{0x7F, 8, 0, 12, 0}}, 0, 10, 0, false, "Wochentag?      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({}, 0, false);
        // Every record is reset first so records of an earlier case cannot stay enabled past the
        // ones the case lists.
        for (auto& record : settingsMemory.switchingTimes) record = OFF;
        for (size_t r = 0; r < c.programs.size(); ++r) settingsMemory.switchingTimes[r] = c.programs[r];
        setClock(c.weekday, c.hour, c.minute);
        // The look-ahead takes a plain function pointer, and a lambda converts to one only without
        // captures, so the flag is handed over through a static variable set before each call.
        static bool pumpOn = false;
        pumpOn = c.pumpOn;
        EXPECT_EQ(lookAhead([] { showNextSwitchTime(pumpOn); }), c.shown);
        EXPECT_EQ(controllerStatus.clockHour, c.hour) << "the status cache holds the real time";
        // The clock's minute and hour before the search, and once more after
        // a time was found.
        const long times = c.shown.rfind("bis ", 0) == 0 ? 2 : 1;
        EXPECT_EQ(clockReads(1), times);
        EXPECT_EQ(clockReads(2), times);
    }
}

TEST_F(InfoPaneTest, NextBackwash) {
    struct Case {
        const char* name;
        // Written to settingsBytes 1 to 3: the day mask (bit 0 Monday, bit 7 a flag that names no
        // day), then hour and minute.
        uint8_t days, hour, minute;  // the backwash schedule
        uint8_t filterHours;
        uint16_t filterMinutes;
        // Going by the case names, the high nibble is the interval in weeks and the low nibble the
        // weeks left, so 0x43 prints "in 3 Wochen"; 0xA1 has bit 7 set and falls back to the day
        // view.
        uint8_t weeks;  // clock address 60
        uint8_t weekday, nowHour, nowMinute, phase;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Mondays, before the time", 0x01, 10, 30, 0, 0, 0, 1, 10, 29, 1, "am Mo um 10:30  "},
        {"Mondays, after the time", 0x01, 10, 30, 0, 0, 0, 1, 10, 31, 1, "am Mo um 10:30  "},
        {"Mondays and Thursdays, after", 0x09, 10, 30, 0, 0, 0, 1, 10, 31, 1, "am Do um 10:30  "},
        {"Sunday to Monday", 0x01, 10, 30, 0, 0, 0, 7, 11, 0, 0, "am Mo um 10:30  "},
        {"every 2 weeks, 1 left", 0x01, 10, 30, 0, 0, 0x21, 1, 10, 0, 0, "nächste Woche   "},
        {"every 4 weeks, 3 left", 0x01, 10, 30, 0, 0, 0x43, 1, 10, 0, 0, "in 3 Wochen     "},
        {"week view only in phase 0", 0x01, 10, 30, 0, 0, 0x21, 1, 10, 0, 1, "am Mo um 10:30  "},
        {"interval switched off", 0x01, 10, 30, 0, 0, 0xA1, 1, 10, 0, 0, "am Mo um 10:30  "},
        {"filter hours", 0x00, 0, 0, 24, 1000, 0, 3, 10, 0, 1, "in 07:20 FiltMin"},
        {"both, phase 0", 0x01, 10, 30, 24, 1000, 0x21, 3, 10, 0, 0, "in 07:20 FiltMin"},
        {"both, phase 1", 0x01, 10, 30, 24, 1000, 0x21, 3, 10, 0, 1, "nächste Woche   "},
        {"neither", 0x00, 0, 0, 0, 0, 0, 3, 10, 0, 1, "EXTERN oder HAND"},
        {"only the flag bit of the days", 0x80, 10, 30, 0, 0, 0, 3, 10, 0, 1, "EXTERN oder HAND"},
        {"no weekday", 0x01, 10, 30, 0, 0, 0, 0, 10, 0, 1, "Wochentag?      "},
        {"filter hours run past the interval", 0x00, 0, 0, 24, 1500, 0, 3, 10, 0, 1, "in 00:00 FiltMin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Register 28 is the filter-hour interval and 26 the filter minutes run; 24 h and 1000 min
        // leave 440 min, shown as "07:20".
        prepare({{28, c.filterHours}, {26, c.filterMinutes}}, 0, false);
        settingsMemory.settingsBytes[1] = c.days;
        settingsMemory.settingsBytes[2] = c.hour;
        settingsMemory.settingsBytes[3] = c.minute;
        controller().setClockByte(60, c.weeks, 0);
        // The time is the one the periodic tasks last read; the clock chip
        // is asked only for the weekday.
        setClock(c.weekday, 0, 0);
        // The look-ahead takes the current time from this cache, so "after the time" at 10:31
        // still names the next Monday.
        controllerStatus.clockHour = c.nowHour;
        controllerStatus.clockMinute = c.nowMinute;
        EXPECT_EQ(lookAhead(showNextBackwash, c.phase), c.shown);
        // Zero reads of the minute and hour addresses proves the time came from the cache; only
        // the weekday byte is read from the clock.
        EXPECT_EQ(clockReads(1) + clockReads(2), 0);
    }
}

}  // namespace
