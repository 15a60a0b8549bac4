// runLevelControlMenu.
#include "settings/level_menu.h"

#include "link/command.h"
#include "link/transactions.h"
#include "panel/electrodes.h"
#include "session/controller_status.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"
#include "settings/time_entry.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <string>
#include <string_view>

namespace {
constexpr uint8_t REG_MODES = 4;
constexpr uint8_t REG_REMAINING = 38;     // fill time left, seconds
constexpr uint8_t REG_LEVEL = 164;        // low: settings, high: electrodes and faults
constexpr uint8_t REG_LEVEL_TIMES = 166;  // low: max fill time, high: forced run at S1max
constexpr uint8_t REG_LEVEL_MORE = 167;   // low: forced run at S1S2max, high bits 0-3: sensitivity

constexpr uint8_t CMD_FILLING = 0x1B;
constexpr uint8_t CMD_TOPPING_UP = 0x2D;
constexpr uint8_t CMD_LEVEL_TYPE = 0x2E;
constexpr uint8_t CMD_SENSITIVITY = 0x2F;
constexpr uint8_t CMD_FORCED_RUN_S1S2 = 0x32;
constexpr uint8_t CMD_FILL_TIME_STOP = 0x33;
constexpr uint8_t CMD_OVERFILL_ALARM = 0x34;
constexpr uint8_t CMD_RESET_FILL_TIME_ERROR = 0x3A;

constexpr uint16_t SWITCHED_OFF = 0x8000;  // register 4
constexpr uint8_t LEVEL_TYPE = 0x06;       // register 164 low byte
constexpr uint8_t ELECTRODE_1 = 0x01;      // register 164 high byte
constexpr uint8_t ELECTRODE_FAULT = 0x10;
constexpr uint8_t FILL_TIME_ERROR = 0x40;

constexpr uint8_t MOST_SENSITIVE = 10;
constexpr uint8_t NEUTRAL = 5;
constexpr uint8_t SENSITIVITY_AT = 0x49;   // line 2, column 9
constexpr uint8_t ELECTRODES_LINE_2 = 0x4C;  // line 2, column 12
constexpr uint8_t MINUTES_MAX = 240;
constexpr uint32_t POLL_MS = 50;

// One bit field of register 164's low byte as a Nein/Ja (or longer) list;
// the choice goes out shifted into the field.
void chooseLevelField(uint8_t shift, uint8_t mask, uint8_t code, std::string_view spec) {
    const uint8_t current = (readRegister(REG_LEVEL) & mask) >> shift;
    chooseSetting(current, lcd(spec), code, shift);
}

// Entry 1.
void fillPool() {
    const uint16_t level = readRegister(REG_LEVEL);
    if ((level & LEVEL_TYPE) && ((level >> 8) & ELECTRODE_1)) {
        toneAlarm();
        if (selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("Bad ist voll_nicht Füllen_Füllen")) != 1) return;
    }
    if (readRegister(REG_MODES) & SWITCHED_OFF) return;
    uint8_t hours = 0;
    uint8_t minutes = 1;
    if (!enterTime(lcd("\fWie lange Füllen?\n00:01 Std:Min~\fFill how long?\n00:01 Hours:Mins"), hours, minutes))
        return;

    writeRegister(REG_REMAINING, runSeconds(hours, minutes));
    sendCommand(CMD_RESET_FILL_TIME_ERROR, 0);
    sendCommand(CMD_FILLING, 1);
    printText(lcd("\fFülle noch\n--:--:-- {ESC}~\ffilling\n--:--:-- {ESC}"));

    bool shown = false;
    uint16_t lastShown = 0;
    for (;;) {
        if (readKey() == KEY_ESC) break;
        moveLcd(12, 0);
        showLevelElectrodes();
        homeLcd();
        // A faulty electrode could let the pool overflow.
        const uint16_t now = readRegister(REG_LEVEL);
        if ((now & LEVEL_TYPE) && ((now >> 8) & ELECTRODE_FAULT)) break;
        const uint16_t remaining = readRegister(REG_REMAINING);
        if ((!shown || remaining != lastShown) && !controllerStatus.levelLampDark) {
            shown = true;
            lastShown = remaining;
            showTimeLeft(remaining);
            toneClick();
        }
        if (remaining == 0) break;
        runPeriodicTasks();
        idleWait(POLL_MS);
    }
    // However it ended, the controller must not go on filling.
    writeRegister(REG_REMAINING, 0);
    sendCommand(CMD_FILLING, 0);
}

void showSensitivity(uint8_t s) {
    moveLcd(SENSITIVITY_AT, 1);
    printSensitivity(s);
    homeLcd();
    sendCommand(CMD_REDRAWN, 0);
}

}  // namespace

void printSensitivity(uint8_t s) {
    putLcdChar('\b');
    if (s == NEUTRAL) {
        printText(" 0");
    } else {
        putLcdChar(s > NEUTRAL ? '+' : '-');
        putLcdChar(static_cast<uint8_t>('0' + (s > NEUTRAL ? s - NEUTRAL : NEUTRAL - s)));
    }
    putLcdChar('\b');
}

namespace {
// Every step goes to the controller at once, so the effect shows on the
// electrodes beside it; Esc puts the value on entry back.
void editSensitivity() {
    const uint8_t s0 = (readRegister(REG_LEVEL_MORE) >> 8) & 0x0F;
    // Four bits hold up to 15; the first pass brings a value beyond the
    // scale back to its end, as a step would.
    int s = s0 > MOST_SENSITIVE ? MOST_SENSITIVE : s0;
    KeyCode key = KEY_NONE;
    for (;;) {
        printText(lcd("\fEmpfindlichkeit\nNiveaur. "));
        keyboardState.stepCount = 0;
        showSensitivity(static_cast<uint8_t>(s));
        key = KEY_NONE;
        while (key == KEY_NONE) {
            if (const int steps = keyboardState.stepCount) {
                keyboardState.stepCount = 0;
                s += steps;
                if (s > MOST_SENSITIVE) s = MOST_SENSITIVE;
                if (s < 0) s = 0;
                sendCommand(CMD_SENSITIVITY, static_cast<uint8_t>(s));
                toneClick();
                showSensitivity(static_cast<uint8_t>(s));
            } else {
                idleWait(POLL_MS);
            }
            moveLcd(ELECTRODES_LINE_2, 1);
            showLevelElectrodes();
            homeLcd();
            runPeriodicTasks();
            key = readKey();
        }
        if (key != KEY_INFO) break;
        if (keyboardState.infoAllowed) runInfoScreen();
    }
    const bool changed = s != s0;
    if (key == KEY_ENTER) {
        if (changed) toneChanged();
        else toneConfirm();
        return;
    }
    if (changed) {
        sendCommand(CMD_SENSITIVITY, s0);
        toneDiscard();
    } else {
        toneLeave();
    }
}

// A minute count of 1..240 or off, written back whole (also after Esc).
void editLevelTime(bool high, const char* prompt) {
    const uint16_t value = readRegister(REG_LEVEL_TIMES);
    uint8_t b = high ? value >> 8 : value & 0xFF;
    editByte(EDIT_OFF_BELOW_MIN, 1, MINUTES_MAX, b, lcd(prompt));
    writeRegister(REG_LEVEL_TIMES, high ? static_cast<uint16_t>((value & 0x00FF) | b << 8)
                                        : static_cast<uint16_t>((value & 0xFF00) | b));
}

void levelSettings() {
    const std::string spec =
        lcd("EINSTELLUNGEN_max. Füllzeit_FltZwEin S1max_FltZwEin S1S2max_Empfindlichkeit");
    runSubMenu(spec, [&](uint8_t entry) {
        switch (entry) {
            case 0: editLevelTime(false, "\fmaximale Füll-\nzeit \t    Min"); break;
            case 1: editLevelTime(true, "\fFilter ZwangsEin\nS1max \t    Min"); break;
            case 2: {
                // The controller takes this one by command, also after Esc.
                uint8_t b = readRegister(REG_LEVEL_MORE) & 0xFF;
                editByte(EDIT_OFF_BELOW_MIN, 1, MINUTES_MAX, b, lcd("\fFilter ZwangsEin\nS1S2max \t    Min"));
                sendCommand(CMD_FORCED_RUN_S1S2, b);
                break;
            }
            case 3: editSensitivity(); break;
            default: break;
        }
    });
}
}  // namespace

void runLevelControlMenu() {
    if ((readRegister(REG_LEVEL) >> 8) & FILL_TIME_ERROR) {
        if (selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("Füllzeitfehler\nreset? _Nein_Ja")) == 1)
            sendCommand(CMD_RESET_FILL_TIME_ERROR, 0);
    }
    const std::string spec = lcd("NIVEAUREGLER_Auto Nachfüllen_Bad füllen^_Betriebsart_Einstellungen_Schutz_Alarmieren");
    runSubMenu(spec, [&](uint8_t entry) {
        switch (entry) {
            case 0: chooseLevelField(0, 0x01, CMD_TOPPING_UP, lists::TOPPING_UP); break;
            case 1: fillPool(); break;
            case 2:
                chooseLevelField(1, LEVEL_TYPE, CMD_LEVEL_TYPE, lists::LEVEL_TYPE);
                break;
            case 3: levelSettings(); break;
            case 4: chooseLevelField(3, 0x08, CMD_FILL_TIME_STOP, lists::FILL_TIME_STOP); break;
            case 5: chooseLevelField(4, 0x10, CMD_OVERFILL_ALARM, lists::OVERFILL_ALARM); break;
            default: break;
        }
    });
}
