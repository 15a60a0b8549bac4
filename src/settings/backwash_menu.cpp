// runBackwashMenu, editBackwashDays and waitForBackwashValve.
#include "settings/backwash_menu.h"


#include "link/command.h"
#include "link/transactions.h"
#include "panel/electrodes.h"
#include "platform/platform.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"
#include "settings/day_picker.h"
#include "settings/time_entry.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <string>

namespace {
constexpr uint8_t REG_INPUTS = 3;
constexpr uint8_t REG_MODES = 4;
constexpr uint8_t REG_DEPENDENCIES = 5;
constexpr uint8_t REG_OPTIONS = 6;
constexpr uint8_t REG_VALVE_TIMES = 27;     // low: backwash minutes, high: rinse seconds
constexpr uint8_t REG_BACKWASH_HOURS = 28;  // low: filter hours between backwashes
constexpr uint8_t REG_REMAINING = 38;       // drain time left, seconds
constexpr uint8_t REG_DRAIN_FAN = 41;       // low: drain minutes, high: fan minutes
constexpr uint8_t REG_LEVEL = 164;

constexpr uint8_t CMD_BACKWASH_MODE = 0x07;
constexpr uint8_t CMD_PULSE_FILTER = 0x0E;
constexpr uint8_t CMD_STOP_DRAINING = 0x15;
constexpr uint8_t CMD_START_DRAINING = 0x18;
constexpr uint8_t CMD_VALVE_TYPE = 0x3B;

constexpr uint8_t CLOCK_WEEK_INTERVAL = 60;  // bits 4-6 interval, 0-2 weeks left
constexpr uint8_t WEEKDAYS = 1;              // settings bytes of clock addresses 9..11
constexpr uint8_t BACKWASH_HOUR = 2;
constexpr uint8_t BACKWASH_MINUTE = 3;

constexpr uint16_t SWITCHED_OFF = 0x8000;     // register 4: the whole controller is off
constexpr uint16_t FILLING = 0x1000;          // register 4: topping up (model 4)
constexpr uint16_t VALVE_ANSWERS_REG = 0x4000;  // register 3
constexpr uint8_t VALVE_ANSWERS = 0x40;       // statusFlags
constexpr uint8_t VALVE_POSITION_VALID = 0x80;

constexpr uint8_t MODE_START = 2;
constexpr uint8_t PISTON_VALVES = 2;  // types 0 and 1 cannot drain
constexpr uint32_t POLL_MS = 50;
constexpr uint32_t VALVE_SETTLE_MS = 1000;

const char* const CHECK_VALVE = "\fRückspülventil\nüberprüfen!~\fcheck the\nbackwash Valve!";

// True only for model 4 above firmware 19. valveTimes then offers the drain and fan times as
// entries 2 and 3, and a rinse range of 10..120 instead of 10..60.
bool velmoraWithFanTimes() {
    return deviceIdentity.deviceModel == MODEL_VELMORA && deviceIdentity.firmwareVersion > 19;
}

void idle() { idleWait(POLL_MS); }

// Entry 0. A Start is a one-off: afterwards the list offers Auto again.
void backwashMode() {
    // The mode sits in bits 6-7 of register 4. For example, 0x0080 gives 2, the Start entry.
    uint8_t current = (readRegister(REG_MODES) >> 6) & 3;
    const std::string spec = lcd(lists::BACKWASH_MODE);
    for (;;) {
        const uint8_t choice = selectMenu(current, current, MENU_SETTING, spec);
        if (choice == MENU_NONE) return;
        // Register 4 is read again after the choice, so the switched-off check sees the state at
        // that moment and not the one from before the list opened.
        const uint16_t modes = readRegister(REG_MODES);
        if (choice == MODE_START && (modes & SWITCHED_OFF)) {
            toneAlarm();
            waitKey(lcd("\fGerät ist\nausgeschaltet !"));
            // A refused Start reopens the list on the mode the controller still holds.
            current = (modes >> 6) & 3;
            continue;
        }
        // Register 3 bit 14 tells whether the backwash valve answers. A Start is refused without
        // it.
        const bool valveAnswers = readRegister(REG_INPUTS) & VALVE_ANSWERS_REG;
        if (choice == MODE_START && !valveAnswers) {
            // No backwash happens, so the week count keeps running as well.
            waitKey(lcd(CHECK_VALVE));
            current = (modes >> 6) & 3;
            continue;
        }
        // The choice goes back into bits 6-7 of the command byte, so choice 2 sends 0x80.
        sendCommand(CMD_BACKWASH_MODE, static_cast<uint8_t>(choice << 6));
        // Auto or Off reopens the list marked on the new choice. Only a Start goes on to reset the
        // week count.
        if (choice != MODE_START) {
            current = choice;
            continue;
        }
        // A manual backwash counts as the scheduled one: the weeks start again.
        const uint8_t interval = readClock(CLOCK_WEEK_INTERVAL) & 0x70;
        if (interval) writeClock(CLOCK_WEEK_INTERVAL, static_cast<uint8_t>(interval | interval >> 4));
        current = 0;
    }
}

// Model 4 warns before it drains a pool whose electrodes report little water.
bool lowWaterAccepted() {
    const uint16_t level = readRegister(REG_LEVEL);
    // The pool type is in bits 1-2 and the electrodes in the high byte. Types 2 and 4 test
    // electrode bit 0, type 6 tests bit 1, and type 0 never counts as low. For example, 0x0002 is
    // type 2 with bit 0 clear, so the water is low.
    const uint8_t type = level & 6;
    const uint8_t electrodes = level >> 8;
    const bool low = ((type == 2 || type == 4) && !(electrodes & 1)) || (type == 6 && !(electrodes & 2));
    if (!low) return true;
    toneAlarm();
    // The list opens on item 0, "nicht Entleeren", with nothing marked. Only item 1 accepts, so
    // Esc also refuses.
    return selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("Wenig Wasser im\nBad _nicht Entleeren_Entleeren")) == 1;
}

// Entry 1.
void drainPool() {
    const uint16_t modes = readRegister(REG_MODES);
    // A switched-off controller gets no notice; the entry simply does nothing.
    if (modes & SWITCHED_OFF) return;
    if (deviceIdentity.deviceModel == MODEL_VELMORA) {
        if (modes & FILLING) {
            toneDiscard();
            waitKey(lcd("\fBad wird gerade\nautom. gefüllt!"));
            return;
        }
        if (!lowWaterAccepted()) return;
    }
    if (!(controllerStatus.statusFlags & VALVE_ANSWERS)) {
        waitKey(lcd(CHECK_VALVE));
        return;
    }
    uint8_t hours = 0;
    uint8_t minutes = 1;
    // The entry starts at 00:01. A false result means it was left without confirming, so nothing
    // has been sent yet.
    if (!enterTime(lcd("\fWie lange entl.?\n00:01 Std:Min~\fdrain how long?\n00:01 Hours:Mins"), hours, minutes))
        return;
    // The time left is stored before the start command, so the controller counts down from the
    // entered value.
    writeRegister(REG_REMAINING, runSeconds(hours, minutes));
    sendCommand(CMD_START_DRAINING, 0);
    sleepMs(VALVE_SETTLE_MS);
    waitForBackwashValve();
    printText(lcd("\fEntleeren\n--:--:-- {ESC}~\fdraining\n--:--:-- {ESC}"));

    // The time is drawn the first time and then only when it changes. Each redraw clicks once.
    bool shown = false;
    uint16_t lastShown = 0;
    for (;;) {
        if (readKey() == KEY_ESC) break;
        // s refers to the shared status, so each round reads whatever runPeriodicTasks left there.
        const ControllerStatus& s = controllerStatus;
        // The valve has stopped answering: nothing drains any more.
        if (!(s.statusFlags & VALVE_POSITION_VALID) && s.valveCountdown == 0) break;
        // The electrode state is drawn at column 12 of the first row on every round, then the
        // cursor goes home for the time.
        moveLcd(12, 0);
        showLevelElectrodes();
        homeLcd();
        const uint16_t remaining = readRegister(REG_REMAINING);
        // While the valve is still counting down, the drain time is not shown.
        if ((!shown || remaining != lastShown) && s.valveCountdown == 0) {
            shown = true;
            lastShown = remaining;
            showTimeLeft(remaining);
            toneClick();
        }
        // Zero means the controller has finished, so the loop goes on to the stop sequence.
        if (remaining == 0) break;
        runPeriodicTasks();
        idle();
    }
    // However it ended, the controller must not go on draining.
    writeRegister(REG_REMAINING, 0);
    sendCommand(CMD_STOP_DRAINING, 0);
}

}  // namespace

uint8_t weekIntervalChoice(uint8_t clockByte) {
    // Subtracting 16 lowers the interval field by one, and the mask drops bit 7. Byte 0x33 gives
    // (51 - 16) >> 4 = 2, every third week. 0xB3 also gives 2. Interval 1 (0x10) maps to 0, like
    // an interval of 0.
    return (clockByte & 0x70) == 0 ? 0 : static_cast<uint8_t>(((clockByte - 16) >> 4) & 7);
}

namespace {
// "Häufigkeit": every week, or every second, third or fourth week.
void editWeekInterval() {
    const uint8_t v = readClock(CLOCK_WEEK_INTERVAL);
    const uint8_t current = weekIntervalChoice(v);
    const uint8_t choice = selectMenu(
        current, current, MENU_SETTING,
        lcd(lists::BACKWASH_INTERVAL));
    if (choice == MENU_NONE) return;
    // "Every week" clears the whole byte, bit 7 included.
    if (choice == 0) {
        writeClock(CLOCK_WEEK_INTERVAL, 0);
        return;
    }
    // Choices 1..3 become intervals 2..4, written into both the interval field and the weeks left,
    // with bit 7 kept. For example, choice 2 with v = 0x80 writes 0xB3.
    const uint8_t weeks = static_cast<uint8_t>(choice + 1);
    writeClock(CLOCK_WEEK_INTERVAL, static_cast<uint8_t>((v & 0x80) | weeks | weeks << 4));
}

// One byte of a register edited and the register written back whole, also
// after Esc.
void editRegisterByte(uint8_t reg, bool high, int8_t min, uint8_t max, uint8_t flags, const std::string& prompt) {
    // The other byte is written back as read. For example, register 27 = 0x1E05 with the rinse
    // byte set to 45 writes 0x2D05.
    const uint16_t value = readRegister(reg);
    uint8_t b = high ? value >> 8 : value & 0xFF;
    editByte(flags, min, max, b, prompt);
    writeRegister(reg, high ? static_cast<uint16_t>((value & 0x00FF) | b << 8)
                            : static_cast<uint16_t>((value & 0xFF00) | b));
}

void valveTimes() {
    // wide chooses both the list length and the rinse range. Entries 2 and 3 exist only in the
    // wide list.
    const bool wide = velmoraWithFanTimes();
    const std::string spec =
        wide ? lcd("VENTILZEITEN~VALVETIMES_Rückspülzeit_Nachspülzeit_Entleerzeit_Gebläsezeit~Backwashtime_Rinsetime_"
                   "Draintime_Fantime")
             : lcd("VENTILZEITEN~VALVETIMES_Rückspülzeit_Nachspülzeit~Backwashtime_Rinsetime");
    runSubMenu(spec, [&](uint8_t entry) {
        switch (entry) {
            case 0:
                editRegisterByte(REG_VALVE_TIMES, false, 1, 12, 0,
                                 lcd("\fRÜCKSPÜLZEIT\n   Minuten~\fBACKWASHTIME\n   minutes"));
                break;
            case 1:
                if (wide)
                    editRegisterByte(REG_VALVE_TIMES, true, 10, 120, 0,
                                     lcd("\fNACHSPÜLZEIT\n    Sekunden~\fRINSETIME\n    seconds"));
                else
                    editRegisterByte(REG_VALVE_TIMES, true, 10, 60, 0,
                                     lcd("\fNACHSPÜLZEIT\n   Sekunden~\fRINSETIME\n   seconds"));
                break;
            case 2:
                editRegisterByte(REG_DRAIN_FAN, false, 1, 30, 0,
                                 lcd("\fENTLEERZEIT\n   Minuten~\fDRAINTIME\n   minutes"));
                break;
            case 3:
                editRegisterByte(REG_DRAIN_FAN, true, 2, 10, 0, lcd("\fGEBLÄSEZEIT\n   Minuten~\fFANTIME\n   minutes"));
                break;
            default:
                break;
        }
    });
}

void startTimes() {
    const std::string spec = lcd("STARTZEITEN~STARTTIMES_FilterbetriebStd_Rückspültag(e)~FilteractiveHrs_Backwashday(s)");
    runSubMenu(spec, [&](uint8_t entry) {
        if (entry == 0)
            editRegisterByte(REG_BACKWASH_HOURS, false, 5, 255, EDIT_OFF_BELOW_MIN,
                             lcd("\fRückspülen alle\n    Filterstunden~\fBackwash after\n    Filterhours"));
        else
            editBackwashDays();
    });
}

void pulseFilterPump() {
    // Bit 7 of register 5, sent back in bit 7 of command 0x0E.
    const uint8_t current = (readRegister(REG_DEPENDENCIES) >> 7) & 1;
    chooseSetting(current, lcd(lists::PULSE_FILTER), CMD_PULSE_FILTER, 7);
}

void valveType() {
    // Bits 10-11 of register 6. The choice goes into bits 2-3 of the command byte, so choice 2
    // sends 0x08.
    const uint8_t current = (readRegister(REG_OPTIONS) >> 10) & 3;
    const uint8_t choice = selectMenu(current, current, MENU_SETTING,
                                      lcd(lists::VALVE_TYPE));
    if (choice == MENU_NONE) return;
    // Only the multiport valve can drain the pool.
    deviceIdentity.drainHidden = choice < PISTON_VALVES;
    sendCommand(CMD_VALVE_TYPE, static_cast<uint8_t>(choice << 2));
}

void backwashSettings() {
    runSubMenu(backwashSettingsSpec(), [&](uint8_t entry) {
        switch (entry) {
            case 0: valveTimes(); break;
            case 1: startTimes(); break;
            case 2: pulseFilterPump(); break;
            case 3: valveType(); break;
            default: break;
        }
    });
}
}  // namespace

void runBackwashMenu() {
    runSubMenu(backwashMenuSpec(), [&](uint8_t entry) {
        switch (entry) {
            case 0: backwashMode(); break;
            case 1: drainPool(); break;
            case 2: backwashSettings(); break;
            default: break;
        }
    });
}

// Hour and minute are edited straight into settingsMemory bytes 2 and 3, and the weekdays into
// byte 1. Clock byte 60 is written at once.
void editBackwashDays() {
    const std::string spec = lcd("RÜCKSPÜLTAG(E)_Uhrzeit_Wochentag(e)_Häufigkeit");
    runSubMenu(spec, [&](uint8_t entry) {
        switch (entry) {
            case 0:
                enterTime(lcd("\fRückspülen um~\fBackwash at"), settingsMemory.settingsBytes[BACKWASH_HOUR],
                          settingsMemory.settingsBytes[BACKWASH_MINUTE]);
                break;
            case 1:
                // The toggled days stay in the copy however the picker is left.
                pickDays(settingsMemory.settingsBytes[WEEKDAYS], lcd("\fRückspülen am~\fBackwash on"), false, true);
                break;
            case 2: editWeekInterval(); break;
            default: break;
        }
    });
    // The copy is written back once, when the sub-menu is left, with every change made in it.
    saveSettings();
}

void waitForBackwashValve() {
    // The status is refreshed first, so the valid-position test below does not use an old value.
    runPeriodicTasks();
    clearLcd();
    const ControllerStatus& s = controllerStatus;
    if (s.statusFlags & VALVE_POSITION_VALID) return;
    // When the valve neither answers nor has a check pending, the function returns without a valid
    // position. drainPool's loop then stops on its first round once the countdown is 0.
    while (s.valveCheckPending || (s.statusFlags & VALVE_ANSWERS)) {
        int shown = -1;
        while (s.valveCountdown > 0) {
            // The notice is redrawn only when the countdown changes, with one click per second
            // shown.
            if (s.valveCountdown != shown) {
                shown = s.valveCountdown;
                toneClick();
                printText(lcd("\rRückspül Ventil~\rbackwash Valve "));
                printText(lcd("\nwarte noch  ~\nwaiting for "));
                // Values above 99, such as 120, need three digits. The flag is cleared again so
                // that later two-digit output is not widened.
                numberFormat.threeDigits = shown > 99;
                printTwoDigits(static_cast<uint8_t>(shown));
                numberFormat.threeDigits = false;
                // The spaces after "S" blank a digit left over when the count drops from three
                // digits to two.
                printText("S  ");
                homeLcd();
            }
            runPeriodicTasks();
            if (readKey() == KEY_ESC) return;
            idle();
        }
        // Once the countdown has ended, a valid position ends the wait without any notice.
        if (s.statusFlags & VALVE_POSITION_VALID) return;
        toneAlarm();
        // The check repeats for as long as the valve answers without a valid
        // position; Esc gives up (the draining loop then stops at once).
        const KeyCode key = waitKey(lcd(CHECK_VALVE));
        // The user has been told, whatever key answered the notice.
        controllerStatus.valveCheckPending = false;
        if (key == KEY_ESC) return;
        printText(lcd("\fRückspülventil\n wird überprüft~\fchecking the\nbackwash Valve"));
        // Any key other than Esc reads the status again and, if still not valid, repeats the
        // check.
        if (waitKey("") == KEY_ESC) return;
        if (s.statusFlags & VALVE_POSITION_VALID) return;
    }
}
