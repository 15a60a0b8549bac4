// The menu widget: title on line 1, one item at a time on line 2, wrap
// around, expert items, the items hidden on models and firmware that lack
// them, the 30-second time-out into the Info screen while an alarm shows.
#include "panel/menu.h"

#include "link/command.h"
#include "link/transactions.h"
#include "platform/platform.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/tones.h"

#include <string>

namespace {
constexpr uint32_t ALARM_TIMEOUT_MS = 30000;
constexpr uint8_t LINE_2 = 0x40;
constexpr uint8_t EXPERT_MODE = 0x04;

const std::string MAIN_MENU = lcd(
    "HAUPTMENÜ~MAIN MENU_Filter_Rückspülung_Konvent. Heizung_Solarheizung_Niveauregler_VELMORA System"
    "~Filter_Backwash_Caloric Heater_Solar Heater_Niveaucontrol_VELMORA System");
const std::string BACKWASH_MENU = lcd(
    "RÜCKSPÜLUNG~BACKWASH_Auto-Aus-Start_Bad entleeren^_Einstellungen~Auto-Off-Start_drain Pool_Settings");
const std::string BACKWASH_SETTINGS = lcd(
    "EINSTELLUNGEN~SETTINGS_Ventilzeiten_Startzeit(en)_Rücksp. pulsen_Ventiltype"
    "~Valvetimes_Starttime(s)_Backw. pulsing_Valvetype");
const std::string SYSTEM_MENU = lcd(
    "SYSTEM~SYSTEM_Auto-Aus_Universalausgang_Statistik_Bedienmodus^_Interne Uhr_Bedienteil"
    "_Schutzfkt.&Alarm_Fernalarmierung_Anschlussklemmen~Auto-Off_Universaloutput_Statistics_User Mode"
    "_internal Clock_User interface_Protect & Alarm_Alarming_Connectors");
const std::string USER_MODE = lcd("BEDIENMODUS_Modus^_Passwort ändern");
const std::string CONNECTORS = lcd("ANSCHLUSSKLEMMEN_Universaleingang_Universalausgang_Solarheizung_Dosierung");

// A menu is known by its title, the text before the first "_".
bool sameMenu(std::string_view a, const std::string& b) {
    return a.substr(0, a.find('_')) == std::string_view(b).substr(0, b.find('_'));
}

bool expertMode() { return (settingsMemory.displaySettings & EXPERT_MODE) != 0; }

// Index of the last item that can be shown: "_" counted after the first "_"
// up to "~" or the end, in the simple mode up to "^".
int lastItem(std::string_view s) {
    int last = 0;
    for (size_t i = s.find('_') + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\0' || c == '~' || (c == '^' && !expertMode())) break;
        if (c == '_') ++last;
    }
    return last;
}

bool universalOutputHidden() {
    if (deviceIdentity.deviceModel != MODEL_VELMORA || deviceIdentity.firmwareVersion <= 19) return false;
    // Both read each time the cursor lands on the entry.
    const uint16_t mode = readRegister(32);
    const uint16_t outputs = readRegister(6);
    return (mode & 0x00C0) != 0 || (outputs & 0x0400) != 0;
}

// The step landed on index; an item the controller lacks is passed over in
// the direction of the step. The rules are tried in this order.
int applyHidingRules(std::string_view s, int index, int direction) {
    const uint8_t model = deviceIdentity.deviceModel;
    const uint8_t firmware = deviceIdentity.firmwareVersion;
    auto skip = [&](bool hidden, int item) {
        if (hidden && index == item) index += direction;
    };
    if (sameMenu(s, BACKWASH_MENU)) skip(deviceIdentity.drainHidden, 1);
    if (sameMenu(s, CONNECTORS)) skip(model == MODEL_KRT04VEL, 1);
    if (sameMenu(s, BACKWASH_SETTINGS)) skip(model != MODEL_KRT04VEL, 3);
    if (sameMenu(s, MAIN_MENU)) {
        skip(model == MODEL_KRT03VEL, 1);
        skip(model == MODEL_KRT03VEL, 4);
        skip(model == MODEL_KRT04VEL, 4);
    }
    if (sameMenu(s, SYSTEM_MENU)) {
        if (index == 1 && universalOutputHidden()) index += direction;
        skip(firmware < 15, 2);
    }
    if (sameMenu(s, USER_MODE)) skip(firmware < 15, 1);
    return index;
}

struct MenuRun {
    std::string_view spec;
    std::string_view items;
    bool titled = true;
    bool mainMenu = false;
    uint8_t itemPos = LINE_2;
    int last = 0;
};

void drawTitle(MenuRun& m) {
    clearLcd();
    printText(m.spec);
}

void drawItem(const MenuRun& m, int index, uint8_t marked) {
    if (m.titled) {
        clearLcd();
        printText(m.spec);
    }
    moveLcd(m.itemPos, (m.itemPos & LINE_2) ? 1 : 0);
    if (index == marked) putLcdChar('*');
    putLcdChar('\b');
    printItem(m.items, index);
    putLcdChar('\b');
    padLine();
    homeLcd();
    sendCommand(CMD_REDRAWN, 0);
}

uint8_t takeHotkey() {
    keyboardState.hotkeyPending = false;
    toneHotkey();
    return keyboardState.hotkeyTarget;
}
}  // namespace

std::string_view menuItems(std::string_view spec) {
    const size_t firstItem = spec.find('_');
    return firstItem == std::string_view::npos ? std::string_view() : spec.substr(firstItem + 1);
}

std::string_view mainMenuSpec() { return MAIN_MENU; }
std::string_view backwashMenuSpec() { return BACKWASH_MENU; }
std::string_view backwashSettingsSpec() { return BACKWASH_SETTINGS; }
std::string_view systemMenuSpec() { return SYSTEM_MENU; }
std::string_view userModeSpec() { return USER_MODE; }
std::string_view connectorsSpec() { return CONNECTORS; }

uint8_t selectMenu(uint8_t initial, uint8_t marked, uint8_t mode, std::string_view specText) {
    MenuRun m;
    m.spec = specText;
    m.titled = !specText.empty() && specText[0] != '_';
    m.mainMenu = sameMenu(specText, MAIN_MENU);
    m.items = menuItems(specText);
    if (!m.titled) m.itemPos = displayState.lcdPos;

    if (keyboardState.hotkeyPending && m.mainMenu) return takeHotkey();
    m.last = lastItem(specText);

    const bool escAllowed = (mode & MENU_ESC_ALLOWED) != 0;
    int index = initial;
    for (;;) {
        if (m.titled) {
            drawTitle(m);
            m.itemPos = displayState.lcdPos < LINE_2 ? LINE_2 : displayState.lcdPos;
        }
        int shown = -1;
        uint32_t deadline = timeMs() + ALARM_TIMEOUT_MS;
        readKey();  // a key typed ahead does not act on a new menu
        keyboardState.stepCount = 0;

        KeyCode key = KEY_NONE;
        for (;;) {
            key = readKey();
            if (key != KEY_NONE && !(key == KEY_ESC && !escAllowed)) break;
            if (!controllerStatus.alarmShown) deadline = timeMs() + ALARM_TIMEOUT_MS;
            if (keyboardState.hotkeyPending) {
                // A menu that Esc cannot leave drops the hotkey.
                if (m.mainMenu) return takeHotkey();
                keyboardState.hotkeyPending = false;
            }
            if (index != shown) {
                shown = index;
                drawItem(m, index, marked);
            }
            if (keyboardState.stepCount != 0) {
                const int direction = keyboardState.stepCount > 0 ? -1 : 1;  // up: towards the first
                index = applyHidingRules(specText, index - keyboardState.stepCount, direction);
                deadline = timeMs() + ALARM_TIMEOUT_MS;
                keyboardState.stepCount = 0;
                toneClick();
                if (index < 0 || index > m.last) {
                    index = index < 0 ? m.last : 0;
                    toneClick();
                    // A wrap onto an item the controller lacks passes it
                    // over too, or the wrap would offer it after all.
                    index = applyHidingRules(specText, index, direction);
                }
            } else {
                // Sleep until a key, the periodic tasks or, while an alarm
                // shows, the time-out.
                const int32_t untilTimeout = static_cast<int32_t>(deadline - timeMs());
                uint32_t wait = ALARM_TIMEOUT_MS;
                if (controllerStatus.alarmShown && keyboardState.infoAllowed && untilTimeout > 0)
                    wait = static_cast<uint32_t>(untilTimeout) + 1;
                idleWait(wait);
                // Without an alarm the time-out keeps moving while we sleep.
                if (!controllerStatus.alarmShown) deadline = timeMs() + ALARM_TIMEOUT_MS;
            }
            runPeriodicTasks();
            if (keyboardState.infoAllowed && static_cast<int32_t>(timeMs() - deadline) > 0) {
                key = KEY_TIMEOUT;
                break;
            }
        }

        if (keyboardState.hotkeyPending && m.mainMenu) return takeHotkey();
        if (key == KEY_INFO || key == KEY_TIMEOUT) {
            if (!m.titled) continue;  // a title-less menu stays as it is
            if (keyboardState.infoAllowed) runInfoScreen();
            continue;
        }
        const bool changed = (mode & MENU_IS_SETTING) && index != initial;
        if (key == KEY_ENTER) {
            if (changed) toneChanged();
            else toneConfirm();
            return static_cast<uint8_t>(index);
        }
        // Esc, or a hotkey unwinding the menus.
        if (keyboardState.hotkeyPending) return MENU_NONE;
        if (changed) toneDiscard();
        else toneLeave();
        return MENU_NONE;
    }
}
