// runCaloricHeaterMenu.
#include "settings/caloric_heater_menu.h"

#include "link/command.h"
#include "link/transactions.h"
#include "session/session.h"
#include "settings/branch_menu.h"
#include "settings/heater_editors.h"
#include "settings/setting_lists.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard.h"
#include "panel/menu.h"

#include <string>

namespace {
constexpr uint8_t MODES_REGISTER = 4;
constexpr uint8_t DEPENDENCIES_REGISTER = 5;
constexpr uint8_t OPTIONS_REGISTER = 6;
constexpr uint8_t HEATER_TEST_REGISTER = 29;
constexpr uint8_t DELAYS_REGISTER = 33;  // low byte caloric, high byte solar

constexpr uint8_t SET_TEMPERATURE = 11;
constexpr uint8_t FROST_PROTECTION = 13;
constexpr uint8_t ALARM_BELOW = 14;
constexpr uint8_t ALARM_ABOVE = 15;
constexpr uint8_t HYSTERESIS = 22;

constexpr uint8_t CMD_HEATER_MODE = 0x06;
constexpr uint8_t CMD_FILTER_FOR_HEATING = 0x09;
constexpr uint8_t CMD_ONLY_WITH_FILTER = 0x0A;
constexpr uint8_t CMD_ONLY_WITHOUT_SOLAR = 0x0B;
constexpr uint8_t CMD_MANUAL_ON_PROTECTION = 0x20;

// The 3-hour manual-on protection came with firmware 19.
constexpr uint8_t LAST_FIRMWARE_OF_8_HOURS = 18;

// Keeps bits 0-7 only.
uint8_t lowByte(uint16_t v) { return static_cast<uint8_t>(v); }

void heaterMode() {
    // The heater mode sits in bits 4-5 of register 4's low byte and goes back with shift 4, so
    // choice 2 sends 0x20.
    const uint8_t mode = (lowByte(readRegister(MODES_REGISTER)) >> 4) & 3;
    chooseSetting(mode, lcd(lists::CALORIC_MODE), CMD_HEATER_MODE, 4);
}

void regulator() {
    runSubMenu(lcd("REGLER EINSTELL.~ADJUST REGULATOR_Hysterese_Verzögerung_MessTest HeizEin~Hysteresis_Delay_"
                   "TestMeas CalorOn"),
               [](uint8_t entry) {
                   switch (entry) {
                       case 0: editTemperature(HYSTERESIS, 4, 150, TemperatureStep::Fifth); break;
                       // The low byte of register 33 is the caloric heater's delay, 0..255. The
                       // high byte, the solar delay, belongs to another branch.
                       case 1: editRegisterByte(DELAYS_REGISTER, false, 0, 255, lcd("\ferst wieder Ein\nnach \t    Sek")); break;
                       case 2:
                           editSwitchOnTest(HEATER_TEST_REGISTER,
                                            lcd("MESSTEST HEIZEIN~MEASTEST CALORON_Dauer_Intervall_Was einschalten~"
                                                "Duration_Interval_What to switch on"),
                                            0);
                           break;
                   }
               });
}

void dependencies() {
    runSubMenu(lcd("ABHÄNGIGKEITEN~DEPENDENCIES_Filter zuschalten_Filter Verrieg._Verrieg. Solar~Activate Filter_"
                   "Lock Filter_Lock Caloric"),
               [](uint8_t entry) {
                   // The byte is read again for every entry, so each list is marked with the
                   // stored value, including changes made earlier in this sub-menu.
                   const uint8_t d = lowByte(readRegister(DEPENDENCIES_REGISTER));
                   switch (entry) {
                       case 0:
                           // Bits 0-1 choose whether the filter runs for heating. The choice is
                           // sent back unshifted, since the field starts at bit 0.
                           chooseSetting(d & 3, lcd(lists::FILTER_FOR_HEATING),
                                         CMD_FILTER_FOR_HEATING, 0);
                           break;
                       case 1:
                           // Bit 2 ties the heater to the filter. The shift of 2 puts the choice
                           // back in that bit.
                           chooseSetting((d >> 2) & 1, lcd(lists::CALORIC_WITH_FILTER),
                                         CMD_ONLY_WITH_FILTER, 2);
                           break;
                       case 2:
                           // Bit 3 is the solar interlock, sent back with shift 3.
                           chooseSetting((d >> 3) & 1, lcd(lists::CALORIC_WITH_SOLAR),
                                         CMD_ONLY_WITHOUT_SOLAR, 3);
                           break;
                   }
               });
}

void protection() {
    runSubMenu(lcd("SCHUTZ~PROTECTION_HandEin-Schutz_Bad-Frostschutz~ManOn Protection_Freezeprot. Bath"),
               [](uint8_t entry) {
                   // Entry 1 is the frost protection, with bounds -300 and 150. Every other entry
                   // is the manual-on protection.
                   if (entry == 1) {
                       editTemperature(FROST_PROTECTION, -300, 150);
                       return;
                   }
                   // Bit 6 of register 6. Firmware above 18 gets the 3-hour list, so the default
                   // firmware 14 sees the 8-hour list. Either way the choice goes back to bit 6.
                   const uint8_t protectedOn = (lowByte(readRegister(OPTIONS_REGISTER)) >> 6) & 1;
                   chooseSetting(protectedOn,
                                 deviceIdentity.firmwareVersion > LAST_FIRMWARE_OF_8_HOURS
                                     ? lcd(lists::MANUAL_ON_3_HOURS)
                                     : lcd(lists::MANUAL_ON_8_HOURS),
                                 CMD_MANUAL_ON_PROTECTION, 6);
               });
}

void alarms() {
    runSubMenu(lcd("ALARM~ALARMS_Min-Badtemp_Max-Badtemp~min. Bathtemp._max. Bathtemp."), [](uint8_t entry) {
        // Entry 0 is the lower alarm, -300..400. Entry 1 is the upper alarm, 150..990. The two
        // ranges overlap between 150 and 400.
        if (entry == 0) editTemperature(ALARM_BELOW, -300, 400);
        else editTemperature(ALARM_ABOVE, 150, 990);
    });
}
}  // namespace

void runCaloricHeaterMenu() {
    runSubMenu(lcd("KONVENT. HEIZUNG~CALORIC HEATER_Auto-Aus-Hand_Badtemperatur^_Regler Einstell._Abhängigkeiten_"
                   "Schutz_Alarm_Kalibrieren~Auto-Off-Man_Bath Temp._adj. Regulators_Dependencies_Protection_Alarms_"
                   "Calibrate"),
               [](uint8_t entry) {
                   // Entries 0..6 match the list above in order. An entry with no case just
                   // reopens the menu.
                   switch (entry) {
                       case 0: heaterMode(); break;
                       case 1: editTemperature(SET_TEMPERATURE, 50, 450); break;
                       case 2: regulator(); break;
                       case 3: dependencies(); break;
                       case 4: protection(); break;
                       case 5: alarms(); break;
                       // The last entry calibrates the pool sensor.
                       case 6: calibrateSensor(Sensor::Pool); break;
                   }
               });
}
