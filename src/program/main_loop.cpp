// runMainLoop, drawHotkeyBar and confirmExit.
#include "program/main_loop.h"

#include "connect/connection.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "platform/platform.h"
#include "settings/backwash_menu.h"
#include "settings/caloric_heater_menu.h"
#include "settings/filter_menu.h"
#include "prompts/filter_prompts.h"
#include "settings/level_menu.h"
#include "prompts/level_prompts.h"
#include "settings/solar_heater_menu.h"
#include "settings/system_menu.h"
#include "prompts/system_prompts.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <array>

namespace {
constexpr uint8_t MODES_REGISTER = 4;
constexpr uint16_t SOLAR_NOT_PRESENT = 0x000C;
constexpr uint8_t MOTOR_PROTECTION_ALARM = 0x30;

struct BarWord {
    const char* letter;
    const char* rest;
};
// Row 4 (exit) stands above row 5 (level control), unlike the main menu.
constexpr std::array<BarWord, 6> BAR_WORDS = {{
    {"F", "ilter"}, {"R", "ücksp"}, {"H", "eizen"}, {"S", "olar"}, {"E", "nde"}, {"N", "iveau"},
}};

// The branches open here as they come; until then an entry runs what
// comes before its branch and leads back to the main menu.
void dispatch(uint8_t entry) {
    switch (entry) {
        case HOTKEY_FILTER:
            if (controllerStatus.statusFlags & MOTOR_PROTECTION_ALARM) motorProtectionResetPrompt();
            runFilterMenu();
            return;
        case HOTKEY_BACKWASH:
            runBackwashMenu();
            return;
        case HOTKEY_LEVEL:
            electrodeFaultResetPrompt();
            runLevelControlMenu();
            return;
        case HOTKEY_SYSTEM:
            uniInputAlarmResetPrompt();
            runSystemMenu();
            return;
        case HOTKEY_HEATING:
            runCaloricHeaterMenu();
            return;
        case HOTKEY_SOLAR:
            if ((readRegister(MODES_REGISTER) & SOLAR_NOT_PRESENT) == SOLAR_NOT_PRESENT) {
                toneDiscard();
                waitKey(lcd("\fSolar ist nicht\nvorhanden!"));
            } else {
                runSolarHeaterMenu();
            }
            return;
        case MENU_NONE:
            keyboardState.hotkeyTarget = HOTKEY_EXIT;
            confirmExit();
            return;
        case HOTKEY_EXIT:
            confirmExit();
            return;
        default:
            return;
    }
}
}  // namespace

void drawHotkeyBar() {
    setLcdOrigin(45, 5);
    setTextAttribute(ATTR_HEADING);
    gotoXY(42, 3);
    consoleWrite("   Hotkey   ");
    setTextAttribute(ATTR_DISPLAY);
    const bool vel = deviceIdentity.deviceModel == MODEL_VELMORA;
    for (int i = 0; i < 7; ++i) {
        drawFrame(42, 3 * i + 4, i == 0 ? 6 : 6 | 0x80, 2);  // 8 columns inside
        const BarWord word = i < 6 ? BAR_WORDS[i] : vel ? BarWord{"V", "ELsys"} : BarWord{"K", "RTsys"};
        gotoXY(45, 3 * i + 6);
        setTextAttribute(ATTR_HIGHLIGHT);
        consoleText(word.letter);
        setTextAttribute(ATTR_DISPLAY);
        consoleText(word.rest);
    }
}

void confirmExit() {
    const uint8_t answer = selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("PROGRAMM BEENDEN~EXIT PROGRAM?_Nein_Ja~no_yes"));
    if (answer != 1) return;
    if (linkState.modemLink) hangUpModem();
    if (session.portHandle != NO_PORT) closePort(session.portHandle);
    session.portHandle = NO_PORT;
    endProgram(1);
}

void runMainLoop() {
    drawHotkeyBar();
    runInfoScreen();
    // The Info screen leaves the front panel drawn for the menus.
    if (session.serverMode) return;
    for (;;) {
        // After a declined exit question the target is the exit entry,
        // which the list does not show: reopen on the first entry then.
        const uint8_t initial = keyboardState.hotkeyTarget <= HOTKEY_SYSTEM ? keyboardState.hotkeyTarget : 0;
        const uint8_t entry = selectMenu(initial, MENU_NONE, MENU_NAVIGATION, mainMenuSpec());
        keyboardState.hotkeyTarget = entry;
        dispatch(entry);
    }
}
