// runSolarHeaterMenu.
#include "settings/solar_heater_menu.h"

#include "link/transactions.h"
#include "settings/branch_menu.h"
#include "settings/heater_editors.h"
#include "settings/setting_lists.h"
#include "panel/display.h"

namespace {
// solarMode takes the solar heater's mode from bits 2-3 of this register's low byte.
constexpr uint8_t MODES_REGISTER = 4;
// Low byte bits 4-5 hold the filter-for-solar choice and bit 6 the only-with-filter choice;
// dependencies reads both.
constexpr uint8_t DEPENDENCIES_REGISTER = 5;
// protection reads bit 7 of this register's high byte and alarms reads bit 6; the solar measuring
// test's bits are in it too, per the note on SOLAR_TEST_BITS.
constexpr uint8_t OPTIONS_REGISTER = 6;
constexpr uint8_t SOLAR_TEST_REGISTER = 30;
constexpr uint8_t DELAYS_REGISTER = 33;  // low byte caloric, high byte solar
constexpr uint8_t SOLAR_TEST_BITS = 3;   // register 6 bits 3-5; the caloric test has 0-2

// Registers edited through editTemperature; each call below gives the range it allows.
constexpr uint8_t COOLING_DIFFERENCE = 8;
constexpr uint8_t SWITCH_ON_DIFFERENCE = 9;
constexpr uint8_t POOL_LIMIT = 10;
constexpr uint8_t COOL_ABOVE = 12;
constexpr uint8_t COLLECTOR_FROST = 16;
constexpr uint8_t COLLECTOR_OVERHEAT = 17;
constexpr uint8_t COLLECTOR_ALARM_BELOW = 18;
constexpr uint8_t COLLECTOR_ALARM_ABOVE = 19;
constexpr uint8_t DIFFERENCE_HYSTERESIS = 20;
constexpr uint8_t MAXIMUM_HYSTERESIS = 21;

// Each command goes to chooseSetting with a bit number equal to the shift that took the current
// value out of its byte.
constexpr uint8_t CMD_SOLAR_MODE = 0x05;
constexpr uint8_t CMD_FILTER_FOR_SOLAR = 0x0C;
constexpr uint8_t CMD_ONLY_WITH_FILTER = 0x0D;
constexpr uint8_t CMD_TIME_OF_DAY_ALARM = 0x24;
constexpr uint8_t CMD_MANUAL_ON_PROTECTION = 0x25;

uint8_t lowByte(uint16_t v) { return static_cast<uint8_t>(v); }
uint8_t highByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

void solarMode() {
    // A two-bit field, so 0 to 3: a low byte of 0x0C gives (0x0C >> 2) & 3 = 3.
    const uint8_t mode = (lowByte(readRegister(MODES_REGISTER)) >> 2) & 3;
    chooseSetting(mode, lcd(lists::SOLAR_MODE), CMD_SOLAR_MODE, 2);
}

void regulator() {
    runSubMenu(lcd("REGLER EINSTELLEN~ADJUST REGULATOR_Hysterese_Verzögerung_MessTest Solar~Hysteresis_Delay_"
                   "TestMeas Solar"),
               [](uint8_t entry) {
                   // The entry numbers follow the order of the items in the menu text.
                   switch (entry) {
                       case 0:
                           runSubMenu(lcd("HYSTERESE~HYSTERESIS_Solar Max_Solar Diff"), [](uint8_t which) {
                               // Entry 0 edits the maximum hysteresis and any other entry the
                               // difference hysteresis, both 4 to 150 in fifth steps.
                               editTemperature(which == 0 ? MAXIMUM_HYSTERESIS : DIFFERENCE_HYSTERESIS, 4, 150,
                                               TemperatureStep::Fifth);
                           });
                           break;
                       // The solar delay, which the note on DELAYS_REGISTER places in the high
                       // byte, taken from 0 to 255 seconds as the prompt shows.
                       case 1: editRegisterByte(DELAYS_REGISTER, true, 0, 255, lcd("\ferst wieder Ein\nnach \t    Sek")); break;
                       case 2:
                           // The bit offset points the test editor at register 6 bits 3-5 rather
                           // than the caloric test's 0-2.
                           editSwitchOnTest(SOLAR_TEST_REGISTER,
                                            lcd("MESSTEST SOLAR~MEASTEST SOLAR_Dauer_Intervall_Was einschalten~"
                                                "Duration_Interval_What to switchOn"),
                                            SOLAR_TEST_BITS);
                           break;
                   }
               });
}

void dependencies() {
    runSubMenu(lcd("ABHÄNGIGKEITEN~DEPENDENCIES_Filter Zuschalten_Verrieg. Filter~Activate Filter_Lock Filter"),
               [](uint8_t entry) {
                   // Read each time an entry is chosen, so the list opens on the value as it
                   // stands after any earlier change.
                   const uint8_t d = lowByte(readRegister(DEPENDENCIES_REGISTER));
                   // Entry 0 is a two-bit field (0 to 3); any other entry is the single bit 6.
                   if (entry == 0)
                       chooseSetting((d >> 4) & 3, lcd(lists::FILTER_FOR_HEATING),
                                     CMD_FILTER_FOR_SOLAR, 4);
                   else
                       chooseSetting((d >> 6) & 1, lcd(lists::SOLAR_WITH_FILTER),
                                     CMD_ONLY_WITH_FILTER, 6);
               });
}

void cooling() {
    runSubMenu(lcd("BAD KÜHLUNG~BATH COOLING_Über_Solarkühl Diff~Above_Solar CoolDif"), [](uint8_t entry) {
        // Entry 0 takes 200 to 990 in the editor's default step; any other entry takes the solar
        // cooling difference, 6 to 200 in fifths.
        if (entry == 0) editTemperature(COOL_ABOVE, 200, 990);
        else editTemperature(COOLING_DIFFERENCE, 6, 200, TemperatureStep::Fifth);
    });
}

void protection() {
    runSubMenu(lcd("SCHUTZ~PROTECTION_HandEin-Schutz_Koll Frostschutz_Koll Überhitzsch~ManOn Protection_"
                   "Freezeprot. Coll_Hotprot. Coll"),
               [](uint8_t entry) {
                   switch (entry) {
                       case 0:
                           // Manual-on protection is a single bit, high byte bit 7 of the options
                           // register.
                           chooseSetting((highByte(readRegister(OPTIONS_REGISTER)) >> 7) & 1,
                                         lcd(lists::MANUAL_ON_8_HOURS), CMD_MANUAL_ON_PROTECTION, 7);
                           break;
                       // The frost limit may go below zero, from -300 to 400.
                       case 1: editTemperature(COLLECTOR_FROST, -300, 400); break;
                       case 2: editTemperature(COLLECTOR_OVERHEAT, 500, 1300); break;
                   }
               });
}

void alarms() {
    runSubMenu(lcd("ALARM~ALARMS_Min-Kolltemp_Max-Kolltemp_SolHeiz-Uhrzeit~min. Coll Temp._max. Coll Temp._"
                   "Solarheat Time"),
               [](uint8_t entry) {
                   // The options byte is read before the switch, whichever entry was chosen.
                   const uint8_t options = highByte(readRegister(OPTIONS_REGISTER));
                   switch (entry) {
                       case 0: editTemperature(COLLECTOR_ALARM_BELOW, -300, 200); break;
                       case 1: editTemperature(COLLECTOR_ALARM_ABOVE, 450, 1500); break;
                       case 2:
                           chooseSetting((options >> 6) & 1, lcd(lists::SOLAR_TIME_ALARM),
                                         CMD_TIME_OF_DAY_ALARM, 6);
                           break;
                   }
               });
}

void calibration() {
    runSubMenu(lcd("KALIBRIEREN~CALIBRATE_Bad-Fühler_Koll-Fühler~Bath Sensor_Collector Sensor"), [](uint8_t entry) {
        // Entry 0 calibrates the pool sensor; any other entry calibrates the collector sensor.
        calibrateSensor(entry == 0 ? Sensor::Pool : Sensor::Collector);
    });
}
}  // namespace

void runSolarHeaterMenu() {
    runSubMenu(lcd("SOLARHEIZUNG~SOLARHEATER_Auto-Aus-Hand_max. Badtemperat^_Differenztemp._Regler einstell._"
                   "Abhängigkeiten_Kühlung_Schutz_Alarm_Kalibrieren~Auto-Off-Man_max. Bathtemperat_Differncetemp._"
                   "adj. Regulators_Dependencies_Cooling_Protection_Alarms_Calibrate"),
               [](uint8_t entry) {
                   // Entries 1 and 2 are edited in place; every other entry from 0 to 8 opens a
                   // list or submenu of its own.
                   switch (entry) {
                       case 0: solarMode(); break;
                       // The pool limit takes 150 to 450 in the default step.
                       case 1: editTemperature(POOL_LIMIT, 150, 450); break;
                       case 2: editTemperature(SWITCH_ON_DIFFERENCE, 6, 200, TemperatureStep::Fifth); break;
                       case 3: regulator(); break;
                       case 4: dependencies(); break;
                       case 5: cooling(); break;
                       case 6: protection(); break;
                       case 7: alarms(); break;
                       case 8: calibration(); break;
                   }
               });
}
