// The editors the two heater branches share.
#include "settings/heater_editors.h"

#include "link/command.h"
#include "link/transactions.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard.h"
#include "panel/menu.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"

namespace {
// Register 6's low byte holds the switch-on bits that editSwitchOnTest reads.
constexpr uint8_t OPTIONS_REGISTER = 6;
constexpr uint8_t SENSOR_STATUS_REGISTER = 37;
constexpr uint8_t POOL_CALIBRATION = 24;
constexpr uint8_t COLLECTOR_CALIBRATION = 23;
constexpr uint8_t CMD_SWITCH_ON_TEST = 0x1F;
// Added to a switch-on bit in the command to mean on; the bit alone means off.
constexpr uint8_t SWITCH_ON = 0x40;

// Keeps the low eight bits of a register.
uint8_t lowByte(uint16_t v) { return static_cast<uint8_t>(v); }
}  // namespace

void editTemperature(uint8_t reg, int16_t min, int16_t max, TemperatureStep step) {
    // Both flags are set on every call, so a previous editor's step does not carry over. Half
    // leaves both false.
    editorFlags.stepByTwo = step == TemperatureStep::Fifth;
    editorFlags.stepByOne = step == TemperatureStep::Tenth;
    editRegisterValue(min, max, reg);
}

void editRegisterByte(uint8_t reg, bool highByte, uint8_t min, uint8_t max, std::string_view prompt) {
    const uint16_t value = readRegister(reg);
    // Only the chosen byte is edited; the other is kept for the write-back.
    uint8_t byte = highByte ? static_cast<uint8_t>(value >> 8) : lowByte(value);
    editByte(0, static_cast<int8_t>(min), max, byte, prompt);
    // Written back also after Esc; the byte is then the one read.
    const uint16_t kept = highByte ? (value & 0x00FF) : (value & 0xFF00);
    writeRegister(reg, static_cast<uint16_t>(kept | (highByte ? byte << 8 : byte)));
}

void editSwitchOnTest(uint8_t reg, std::string_view menu, uint8_t bitOffset) {
    runSubMenu(menu, [&](uint8_t entry) {
        switch (entry) {
            case 0: editRegisterByte(reg, false, 10, 255, lcd("\fDauer\n    Sek")); break;
            case 1: editRegisterByte(reg, true, 10, 255, lcd("\fIntervall\n    Min")); break;
            case 2:
                // Read first like every entry of this menu, though only the
                // switch-on bits of register 6 are shown.
                readRegister(reg);
                // The nested list offers three things to switch on. Entry k tests bit k +
                // bitOffset of register 6.
                runSubMenu(lcd("WAS EINSCHALTEN~WHAT TO SWITCHON_Filter_Solar_Kalorisch~Filter_Solar_Caloric"),
                           [&](uint8_t k) {
                               // With a bitOffset of 2, entry 1 uses bit 0x08.
                               const uint8_t bit = static_cast<uint8_t>(1u << (k + bitOffset));
                               const uint8_t on = (lowByte(readRegister(OPTIONS_REGISTER)) & bit) ? 1 : 0;
                               const uint8_t choice = selectMenu(on, on, MENU_SETTING, lcd(lists::SWITCH_ON_TEST[k]));
                               // Only a choice sends. Ja sends the bit plus 0x40, so 0x48 for bit
                               // 0x08; Nein sends 0x08 alone.
                               if (choice != MENU_NONE)
                                   sendCommand(CMD_SWITCH_ON_TEST, static_cast<uint8_t>(bit + (choice == 1 ? SWITCH_ON : 0)));
                           });
                break;
        }
    });
}

void calibrateSensor(Sensor sensor) {
    const bool pool = sensor == Sensor::Pool;
    // The high byte of register 37 holds the sensor faults. The pool uses 0x40 for open and 0x80
    // for shorted; the collector uses 0x10 and 0x20.
    const uint8_t faults = static_cast<uint8_t>(readRegister(SENSOR_STATUS_REGISTER) >> 8);
    // Only a sensor with neither fault bit set reaches the offset editor. It allows −150..150
    // tenths, that is ±15.0 degrees, in steps of 0.1.
    const uint8_t open = pool ? 0x40 : 0x10;
    const uint8_t shorted = pool ? 0x80 : 0x20;
    // A sensor that reads both ways is reported as open: a wire is off.
    if (faults & open)
        waitKey(pool ? lcd("\fBadfühler\nunterbrochen!") : lcd("\fKollektorfühler\nunterbrochen!"));
    else if (faults & shorted)
        waitKey(pool ? lcd("\fBadfühler\nkurzgeschlossen!") : lcd("\fKollektorfühler\nkurzgeschlossen!"));
    else
        editTemperature(pool ? POOL_CALIBRATION : COLLECTOR_CALIBRATION, -150, 150, TemperatureStep::Tenth);
}
