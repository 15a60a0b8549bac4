// runConnectorsMenu: universal input, universal output with its switch-on
// conditions, the solar heater's presence and the dosing input.
#include "settings/connectors_menu.h"

#include "link/command.h"
#include "link/transactions.h"
#include "session/session.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard.h"
#include "panel/menu.h"

#include <array>
#include <string>

namespace {
constexpr uint8_t REG_INPUTS = 3;          // low byte bits 2-3 input function, bit 6 output with input
constexpr uint8_t REG_MODES = 4;           // low byte bits 2-3 solar mode
constexpr uint8_t REG_OPTIONS = 6;         // high byte bit 2 backwash fan
constexpr uint8_t REG_PROTECTION = 32;     // low byte bits 6-7 universal output mode
constexpr uint8_t REG_DOSING = 139;        // high byte dosing delay
constexpr uint8_t REG_UNI_OUTPUT = 165;    // low byte conditions, high byte input delay
constexpr uint8_t REG_LEVEL_SETTINGS = 167;  // high byte bits 4-5 input mode, bit 7 dosing

constexpr uint8_t CMD_INPUT_FUNCTION = 0x01;
constexpr uint8_t CMD_OUTPUT_WITH_INPUT = 0x03;
constexpr uint8_t CMD_SOLAR_MODE = 0x05;
constexpr uint8_t CMD_BACKWASH_FAN = 0x0F;
constexpr uint8_t CMD_OUTPUT_MODE = 0x29;
constexpr uint8_t CMD_INPUT_MODE = 0x30;
constexpr uint8_t CMD_DOSING_DELAY = 0x36;
constexpr uint8_t CMD_INPUT_DELAY = 0x38;
constexpr uint8_t CMD_DOSE_WITH_INPUT = 0x39;

constexpr uint8_t SOLAR_ABSENT = 0x0C;
constexpr uint8_t SOLAR_OFF = 0x04;
constexpr uint8_t BACKWASH_FAN = 0x04;   // register 6 high byte, and the fan's mode index
constexpr uint8_t DRY_RUN = 0x08;        // register 3 low byte
constexpr uint8_t DELAY_MAX = 240;

uint8_t highByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
bool velmoraWithFan() { return deviceIdentity.deviceModel == MODEL_VELMORA && deviceIdentity.firmwareVersion > 19; }

// A delay byte, 1..240 seconds or off; sent also when left, as it was.
void editDelay(uint8_t reg, uint8_t command, std::string_view prompt) {
    uint8_t delay = highByte(readRegister(reg));
    editByte(EDIT_OFF_BELOW_MIN, 1, DELAY_MAX, delay, prompt);
    sendCommand(command, delay);
}

void setInputMode() {
    const uint8_t current = (highByte(readRegister(REG_LEVEL_SETTINGS)) >> 4) & 3;
    const std::string list = deviceIdentity.deviceModel == MODEL_KRT03VEL
                                 ? lcd(lists::INPUT_MODE_KRT03)
                                 : lcd(lists::INPUT_MODE);
    const uint8_t choice = chooseSetting(current, list);
    if (choice != MENU_NONE) sendCommand(CMD_INPUT_MODE, static_cast<uint8_t>(choice << 4));
}

void setInputFunction() {
    const uint8_t current = (lowByte(readRegister(REG_INPUTS)) >> 2) & 3;
    const uint8_t choice = chooseSetting(
        current, lcd(lists::INPUT_FUNCTION));
    if (choice != MENU_NONE) sendCommand(CMD_INPUT_FUNCTION, static_cast<uint8_t>(choice << 2));
}

void runUniversalInput() {
    runSubMenu(lcd("UNIVERSALEINGANG_Aus-Modus_Eingangsfunktion_Verzögerung"), [](uint8_t entry) {
        if (entry == 0) setInputMode();
        else if (entry == 1) setInputFunction();
        else editDelay(REG_UNI_OUTPUT, CMD_INPUT_DELAY, lcd("\fEingangsverzöger\nung \t    Sek"));
    });
}

void setOutputMode() {
    if (velmoraWithFan()) {
        // The backwash fan is a mode of its own on the display, a separate bit
        // in the controller.
        const bool fan = (highByte(readRegister(REG_OPTIONS)) & BACKWASH_FAN) != 0;
        const uint8_t mode = lowByte(readRegister(REG_PROTECTION)) >> 6;
        const uint8_t choice = chooseSetting(
            fan ? BACKWASH_FAN : mode,
            lcd(lists::OUTPUT_MODE_WITH_FAN));
        if (choice == MENU_NONE) return;
        sendCommand(CMD_OUTPUT_MODE, static_cast<uint8_t>((choice & 3) << 6));
        sendCommand(CMD_BACKWASH_FAN, choice & BACKWASH_FAN);
        return;
    }
    const uint8_t mode = lowByte(readRegister(REG_PROTECTION)) >> 6;
    const uint8_t choice =
        chooseSetting(mode, lcd(lists::OUTPUT_MODE));
    if (choice != MENU_NONE) sendCommand(CMD_OUTPUT_MODE, static_cast<uint8_t>(choice << 6));
}

// One condition bit of register 165, written back with every other bit as
// read just before.
void setConditionBit(int bit, std::string_view list) {
    const uint16_t conditions = readRegister(REG_UNI_OUTPUT);
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    const uint8_t choice = chooseSetting((conditions & mask) ? 1 : 0, list);
    if (choice == MENU_NONE) return;
    writeRegister(REG_UNI_OUTPUT, static_cast<uint16_t>(choice ? (conditions | mask) : (conditions & ~mask)));
}

void setOutputWithInput() {
    const uint8_t current = (lowByte(readRegister(REG_INPUTS)) >> 6) & 1;
    const uint8_t choice = chooseSetting(current, lcd(lists::OUTPUT_WITH_INPUT));
    if (choice != MENU_NONE) sendCommand(CMD_OUTPUT_WITH_INPUT, static_cast<uint8_t>(choice << 6));
}

// The dry-run bit shares its place with the universal input's switching
// function (command 0x01 sets both bits 2 and 3), so no command changes it
// alone: the list shows it like every other condition, and nothing is sent
// whatever is chosen.
void showDryRun() {
    const uint8_t current = (lowByte(readRegister(REG_INPUTS)) & DRY_RUN) != 0 ? 1 : 0;
    chooseSetting(current, lcd(lists::OUTPUT_WITH_DRY_RUN));
}

constexpr auto& CONDITION_LISTS = lists::OUTPUT_CONDITIONS;

void runConditions() {
    if (deviceIdentity.deviceModel == MODEL_KRT03VEL) {
        runSubMenu(lcd("MITEINSCHALTEN_wenn Filter ein_wenn Konvent ein_wenn Solar ein_wenn Dosier. ein"
                       "_wenn UniEin. ein"),
                   [](uint8_t entry) {
                       if (entry < 3) setConditionBit(entry, lcd(CONDITION_LISTS[entry]));
                       else if (entry == 3) setConditionBit(3, lcd(lists::OUTPUT_WITH_DOSING));
                       else setOutputWithInput();
                   });
        return;
    }
    runSubMenu(lcd("MITEINSCHALTEN_wenn Filter ein_wenn Konvent ein_wenn Solar ein_beim Filtern_beim Rückspülen"
                   "_beim Nachspülen_beim Entleeren_beim Füllen_wenn UniEin. ein_wenn Trockenlauf"),
               [](uint8_t entry) {
                   if (entry < CONDITION_LISTS.size()) setConditionBit(entry, lcd(CONDITION_LISTS[entry]));
                   else if (entry == 8) setOutputWithInput();
                   else showDryRun();
               });
}

void runUniversalOutput() {
    runSubMenu(lcd("UNIVERSALAUSGANG_Modus_Einschalten wenn"), [](uint8_t entry) {
        if (entry == 0) setOutputMode();
        else runConditions();
    });
}

// Confirming "verwendet" on a fitted heater keeps its mode; only bringing
// it back from "nicht verwendet" sets it to Aus.
void setSolarPresence() {
    const uint8_t absent = (lowByte(readRegister(REG_MODES)) & SOLAR_ABSENT) == SOLAR_ABSENT ? 1 : 0;
    const uint8_t choice = chooseSetting(absent, lcd(lists::SOLAR_USED));
    if (choice == MENU_NONE) return;
    if (choice == 1) sendCommand(CMD_SOLAR_MODE, SOLAR_ABSENT);
    else if (absent) sendCommand(CMD_SOLAR_MODE, SOLAR_OFF);
}

void setDoseWithInput() {
    const uint8_t current = highByte(readRegister(REG_LEVEL_SETTINGS)) >> 7;
    const uint8_t choice = chooseSetting(current, lcd(lists::DOSE_WITH_INPUT));
    if (choice != MENU_NONE) sendCommand(CMD_DOSE_WITH_INPUT, static_cast<uint8_t>(choice << 7));
}

void runDosing() {
    runSubMenu(lcd("DOSIERUNG_bei Extern Ein_Verzögerung"), [](uint8_t entry) {
        if (entry == 0) setDoseWithInput();
        else editDelay(REG_DOSING, CMD_DOSING_DELAY, lcd("\fDosierverzöger-\nung \t    Sek"));
    });
}
}  // namespace

void runConnectorsMenu() {
    runSubMenu(connectorsSpec(), [](uint8_t entry) {
        switch (entry) {
            case 0: runUniversalInput(); break;
            case 1: runUniversalOutput(); break;
            case 2: setSolarPresence(); break;
            default: runDosing(); break;
        }
    });
}
