// runSystemMenu with its user mode and pin entry, the clock and date, the
// user interface, protection and alarm and remote alarming entries.
#include "settings/system_menu.h"

#include "connect/modem_dialogue.h"
#include "link/command.h"
#include "link/transactions.h"
#include "platform/state_reset.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "settings/connectors_menu.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"
#include "settings/statistics.h"
#include "settings/time_entry.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <array>
#include <string>

namespace {
// Set by a wrong pin: every menu of the branch leaves at once.
struct SystemMenuState {
    // Passed to every runSubMenu of the branch so that a wrong pin ends all of them.
    bool abandoned = false;
};
SystemMenuState state;
// The registered callback puts state back to its defaults.
ResetRegistration resetSystemMenu([] { state = SystemMenuState{}; });

constexpr uint8_t REG_MODES = 4;           // high byte bit 7: controller Aus
constexpr uint8_t REG_OPTIONS = 6;         // high byte bit 3 universal output, bits 4-5 remote alarming
constexpr uint8_t REG_PROTECTION = 32;     // low byte bit 3 protection while off, bit 4 run-on use
// The stored pin: the first number is in the low byte and the second in the high byte, as
// enterPincode builds it.
constexpr uint8_t REG_PIN = 144;

// Each command carries the choice shifted to the bit it occupies in the register's byte.
constexpr uint8_t CMD_CONTROLLER_MODE = 0x08;
constexpr uint8_t CMD_REMOTE_ALARMING = 0x21;
constexpr uint8_t CMD_PROTECTION_WHILE_OFF = 0x27;
constexpr uint8_t CMD_RUN_ON_USE = 0x28;
constexpr uint8_t CMD_UNIVERSAL_OUTPUT = 0x3C;

// displaySettings bits.
constexpr uint8_t SUMMER_TIME_AUTO = 0x01;
// Expert mode is bit 2, key sounds bits 3-4 (shift 3) and the backlight setting bit 5.
constexpr uint8_t EXPERT_MODE = 0x04;
constexpr uint8_t KEY_SOUNDS = 0x18;
constexpr int KEY_SOUNDS_SHIFT = 3;
constexpr uint8_t BACKLIGHT_OFF_AFTER_HOUR = 0x20;

// enterPincode's result on a match; PIN_START is where every two-digit field starts, and LINE_2 is
// the second line's address, combined with a column by OR.
constexpr uint16_t PIN_MATCHED = 0xFFFF;
constexpr uint8_t PIN_START = 50;
constexpr uint8_t LINE_2 = 0x40;

// The expert code of firmware 14 and below, which keeps no pin of its own.
constexpr std::array<uint8_t, 3> BUILT_IN_EXPERT_CODE = {27, 81, 46};
// The newest firmware that uses the built-in code rather than register 144.
constexpr uint8_t LAST_OLD_FIRMWARE = 14;

// enterPincode compares its text against this string to choose new-pin behaviour, so a new-pin
// prompt must pass exactly this string.
const std::string NEW_PIN_TEXT = lcd("\fneuer Pincode\n????");

// runEntry dispatches on these values, 0 to 8; any other entry does nothing.
enum SystemEntry : uint8_t {
    AUTO_OFF,
    UNIVERSAL_OUTPUT,
    STATISTICS,
    USER_MODE,
    INTERNAL_CLOCK,
    USER_INTERFACE,
    PROTECTION,
    REMOTE_ALARMING,
    CONNECTORS,
};

uint8_t highByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
bool expertMode() { return (settingsMemory.displaySettings & EXPERT_MODE) != 0; }

// A wrong pin or code: straight back to the main menu, which reopens on Filter.
void abandonBranch() {
    // Clearing rightIsEnter and setting abandoned make every open submenu of the branch return,
    // and the main menu reopens on Filter.
    toneDiscard();
    keyboardState.rightIsEnter = false;
    keyboardState.hotkeyTarget = HOTKEY_FILTER;
    state.abandoned = true;
}

void setExpertMode(bool expert) {
    // An unchanged mode gives no tone and no save.
    if (expert == expertMode()) return;
    toneChanged();
    if (expert) settingsMemory.displaySettings |= EXPERT_MODE;
    else settingsMemory.displaySettings &= static_cast<uint8_t>(~EXPERT_MODE);
    saveSettings();
}

// The modes list of both firmware generations.
uint8_t chooseMode() {
    // The cursor starts on the current mode: 0 for user, 1 for expert.
    const uint8_t expert = expertMode() ? 1 : 0;
    return selectMenu(expert, expert, MENU_NAVIGATION, lcd(lists::USER_MODE));
}

void chooseModeWithPin() {
    const uint8_t choice = chooseMode();
    // Esc leaves the mode as it was.
    if (choice == MENU_NONE) return;
    // Only a switch from user to expert mode asks for the pin; choosing user mode, or expert while
    // already expert, does not.
    if (choice == 1 && !expertMode()) {
        uint16_t result = 0;
        // Esc in the pin entry changes nothing.
        if (!enterPincode(lcd("\fPincode eingeben\n????"), readRegister(REG_PIN), result)) return;
        // A wrong pin leaves the branch and the mode stays as it was.
        if (result != PIN_MATCHED) {
            abandonBranch();
            return;
        }
    }
    setExpertMode(choice == 1);
}

void changePin() {
    uint16_t result = 0;
    const uint16_t pin = readRegister(REG_PIN);
    // The old pin, or the master pin, must match before a new one is taken.
    if (!enterPincode(lcd("\falter Pincode\n????"), pin, result)) return;
    if (result != PIN_MATCHED) {
        abandonBranch();
        return;
    }
    uint16_t newPin = 0;
    // NEW_PIN_TEXT makes enterPincode return the raw entry instead of a match result; the pin
    // argument plays no part there.
    if (!enterPincode(NEW_PIN_TEXT, pin, newPin)) return;
    toneChanged();
    // Written in enterPincode's layout, first number in the low byte.
    writeRegister(REG_PIN, newPin);
}

// Firmware 14 and below: the built-in code, three numbers; Esc steps back.
void enterBuiltInCode() {
    // Set while the three fields are edited and cleared on every way out.
    keyboardState.rightIsEnter = true;
    printText(lcd("\fPincode eingeben\n??????"));
    std::array<uint8_t, 3> code = {PIN_START, PIN_START, PIN_START};
    int field = 0;
    while (field < 3) {
        // Fields sit two columns apart: field 1 is at 0x40 | 2 = 0x42.
        const auto at = static_cast<uint8_t>(LINE_2 | 2 * field);
        // A confirmed field is printed back in its place before the next one is edited.
        if (editByte(at, 0, 99, code[field], "")) {
            moveLcd(at, 1);
            printTwoDigits(code[field]);
            ++field;
            continue;
        }
        // Esc on the first field leaves with the mode unchanged.
        if (field == 0) {
            keyboardState.rightIsEnter = false;
            return;
        }
        if (field == 2) {
            moveLcd(at, 1);
            printText("??");
        }
        --field;
    }
    keyboardState.rightIsEnter = false;
    // std::array compares element by element, so all three numbers must match in order.
    if (code != BUILT_IN_EXPERT_CODE) {
        abandonBranch();
        return;
    }
    setExpertMode(true);
}

void chooseModeOldFirmware() {
    const uint8_t choice = chooseMode();
    if (choice == 0) {
        // Choosing user mode on this firmware clears the bit and saves even when it was already
        // clear, with no tone.
        settingsMemory.displaySettings &= static_cast<uint8_t>(~EXPERT_MODE);
        saveSettings();
    } else if (choice == 1 && !expertMode()) {
        enterBuiltInCode();
    }
}

void runUserMode() {
    // Firmware 14 and below opens the mode list directly; later firmware gets a submenu with the
    // mode and the pin change.
    if (deviceIdentity.firmwareVersion <= LAST_OLD_FIRMWARE) {
        chooseModeOldFirmware();
        return;
    }
    runSubMenu(userModeSpec(), [](uint8_t entry) {
        if (entry == 0) chooseModeWithPin();
        else changePin();
    }, state.abandoned);
}

void setSummerTimeSwitching() {
    // Automatic switching is bit 0, so the current choice is 0 or 1.
    const uint8_t current = settingsMemory.displaySettings & SUMMER_TIME_AUTO;
    const uint8_t choice = chooseSetting(current, lcd(lists::SUMMER_TIME));
    if (choice == MENU_NONE) return;
    // The choice goes straight into bit 0; the other bits are kept.
    settingsMemory.displaySettings = static_cast<uint8_t>((settingsMemory.displaySettings & ~SUMMER_TIME_AUTO) | choice);
    saveSettings();
}

void setClockTimeEntry() {
    // The editor starts from the last time seen in controllerStatus.
    uint8_t hours = controllerStatus.clockHour;
    uint8_t minutes = controllerStatus.clockMinute;
    if (!enterTime(lcd("\fAktuelle Zeit?~\fcurrent Time?"), hours, minutes)) return;
    setClockTime(hours, minutes);
    // The cached status takes the new time at once instead of waiting for the controller to report
    // it.
    controllerStatus.clockHour = hours;
    controllerStatus.clockMinute = minutes;
}

void runInternalClock() {
    runSubMenu(lcd("INTERNE UHR_Uhrzeit stellen_Datum stellen_Sommerzeit Umst."), [](uint8_t entry) {
        if (entry == 0) setClockTimeEntry();
        else if (entry == 1) enterDate();
        else setSummerTimeSwitching();
    }, state.abandoned);
}

// A field of displaySettings chosen from a list and saved.
void setDisplaySetting(uint8_t mask, int shift, std::string_view list) {
    // With displaySettings 0x10 and the key-sound mask, (0x10 & 0x18) >> 3 = 2.
    const auto current = static_cast<uint8_t>((settingsMemory.displaySettings & mask) >> shift);
    const uint8_t choice = chooseSetting(current, list);
    if (choice == MENU_NONE) return;
    settingsMemory.displaySettings =
        static_cast<uint8_t>((settingsMemory.displaySettings & ~mask) | ((choice << shift) & mask));
    saveSettings();
}

void runUserInterface() {
    runSubMenu(lcd("BEDIENTEIL~USER INTERFACE_Töne_Beleuchtung~Sound_Backlight"), [](uint8_t entry) {
        if (entry == 0)
            setDisplaySetting(KEY_SOUNDS, KEY_SOUNDS_SHIFT,
                              lcd(lists::KEY_SOUNDS));
        else
            setDisplaySetting(BACKLIGHT_OFF_AFTER_HOUR, 5,
                              lcd(lists::BACKLIGHT));
    }, state.abandoned);
}

// A one-bit setting of a register's low byte, sent as its command.
void setLowBit(uint8_t reg, int bit, uint8_t command, std::string_view list) {
    // For the protection register, bit 3 is protection while off and bit 4 is run-on use.
    const uint8_t current = (lowByte(readRegister(reg)) >> bit) & 1;
    const uint8_t choice = chooseSetting(current, list);
    if (choice != MENU_NONE) sendCommand(command, static_cast<uint8_t>(choice << bit));
}

void runProtection() {
    runSubMenu(lcd("SCHUTZFKT.&ALARM_bei Gerät aus_Restwärmenachl."), [](uint8_t entry) {
        if (entry == 0) setLowBit(REG_PROTECTION, 3, CMD_PROTECTION_WHILE_OFF, lcd(lists::PROTECTION_WHILE_OFF));
        else setLowBit(REG_PROTECTION, 4, CMD_RUN_ON_USE, lcd(lists::RUN_ON_USE));
    }, state.abandoned);
}

// Without a number to call the controller could never raise its alarm.
void setRemoteAlarming() {
    for (;;) {
        // Remote alarming is a two-bit field, high byte bits 4-5, so 0 to 3.
        const uint8_t current = (highByte(readRegister(REG_OPTIONS)) >> 4) & 3;
        const uint8_t choice = chooseSetting(current, lcd(lists::REMOTE_ALARMING));
        if (choice == MENU_NONE) return;
        // Any choice other than 0 needs an area code (text block 1) or a phone number (text block
        // 2); either one is enough.
        if (choice != 0) {
            std::string areaCode, number;
            const bool haveAreaCode = readTextBlock(1, areaCode);
            const bool haveNumber = readTextBlock(2, number);
            if (!haveAreaCode && !haveNumber) {
                toneAlarm();
                waitKey(lcd("\fzuerst Telefon-\nnummer eingeben!"));
                // After the warning the list opens again, so the user can pick 0 or leave with
                // Esc.
                continue;
            }
        }
        // Choice 2, for example, is sent as 0x20, its place in bits 4-5.
        sendCommand(CMD_REMOTE_ALARMING, static_cast<uint8_t>(choice << 4));
        return;
    }
}

void runRemoteAlarming() {
    // Entries 1 and 2 edit the area code and phone number that setRemoteAlarming checks; any entry
    // past 2 edits the device name, text block 0.
    runSubMenu(lcd("FERNALARMIERUNG_Aus-Ein-SMS_Vorwahl_Telefonnummer_Gerätename"), [](uint8_t entry) {
        switch (entry) {
            case 0: setRemoteAlarming(); break;
            case 1: editText(1, lcd("\fVorwahl ?")); break;
            case 2: editText(2, lcd("\fTelefonnummer ?")); break;
            default: editText(0, lcd("\fGerätename ?")); break;
        }
    }, state.abandoned);
}

void setControllerMode() {
    // Bit 7 shifted down gives 0 or 1.
    const uint8_t current = highByte(readRegister(REG_MODES)) >> 7;
    const uint8_t choice = chooseSetting(current, lcd(lists::SYSTEM_MODE));
    if (choice != MENU_NONE) sendCommand(CMD_CONTROLLER_MODE, static_cast<uint8_t>(choice << 7));
}

// The setting (high byte bit 3), not the output's state now (low byte bit 3).
void setUniversalOutput() {
    const uint8_t current = (highByte(readRegister(REG_OPTIONS)) >> 3) & 1;
    const uint8_t choice = chooseSetting(current, lcd(lists::UNIVERSAL_OUTPUT));
    // Sent unshifted, unlike the other one-bit settings of the branch.
    if (choice != MENU_NONE) sendCommand(CMD_UNIVERSAL_OUTPUT, choice);
}

void runEntry(uint8_t entry) {
    switch (entry) {
        case AUTO_OFF: setControllerMode(); break;
        case UNIVERSAL_OUTPUT: setUniversalOutput(); break;
        case STATISTICS: runStatisticsMenu(); break;
        case USER_MODE: runUserMode(); break;
        case INTERNAL_CLOCK: runInternalClock(); break;
        case USER_INTERFACE: runUserInterface(); break;
        case PROTECTION: runProtection(); break;
        case REMOTE_ALARMING: runRemoteAlarming(); break;
        case CONNECTORS: runConnectorsMenu(); break;
        default: break;
    }
}
}  // namespace

void runSystemMenu() {
    // Cleared on entry and again on exit, so a wrong pin in one visit does not end the next.
    state.abandoned = false;
    runSubMenu(systemMenuSpec(), runEntry, state.abandoned);
    state.abandoned = false;
}

bool enterPincode(std::string_view text, uint16_t pin, uint16_t& result) {
    // Set for the whole entry and cleared before any return.
    keyboardState.rightIsEnter = true;
    printText(text);
    uint8_t first = PIN_START;
    uint8_t second = PIN_START;
    bool entered = false;
    // Esc on the second number goes back to the first.
    while (editByte(LINE_2, 0, 99, first, "")) {
        moveLcd(LINE_2, 1);
        printTwoDigits(first);
        if (editByte(LINE_2 | 2, 0, 99, second, "")) {
            entered = true;
            break;
        }
    }
    keyboardState.rightIsEnter = false;
    if (!entered) return false;
    // Entering 12 then 34 gives 12 | 34 << 8 = 0x220C.
    const auto value = static_cast<uint16_t>(first | second << 8);
    if (text == NEW_PIN_TEXT) {
        result = value;
        return true;
    }
    // The master pin in the register's form: hundreds low, last two digits high.
    const auto master = static_cast<uint16_t>(MASTER_PIN / 100 | (MASTER_PIN % 100) << 8);
    result = value == pin || value == master ? PIN_MATCHED : 0;
    return true;
}

namespace {
// February has 28 days here; daysIn adds the leap day.
constexpr std::array<uint8_t, 12> MONTH_DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Monthly keys for weekdayOf's day-of-the-week sum, used with the leap-year correction for January
// and February.
constexpr std::array<uint8_t, 12> MONTH_KEY = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
// Columns on the second line: day 0, month 3, year 6, weekday 8.
constexpr uint8_t DAY_AT = LINE_2 | 0;
constexpr uint8_t MONTH_AT = LINE_2 | 3;
constexpr uint8_t YEAR_AT = LINE_2 | 6;
constexpr uint8_t WEEKDAY_AT = LINE_2 | 8;

// The two-digit year counts from 2000, so every fourth one is a leap year.
bool leapYear(uint8_t year) { return year % 4 == 0; }

uint8_t daysIn(uint8_t month, uint8_t year) {
    if (month == 2 && leapYear(year)) return 29;
    return MONTH_DAYS[month - 1];
}

// 1 Monday .. 7 Sunday.
uint8_t weekdayOf(uint8_t day, uint8_t month, uint8_t year) {
    // For 1 January of year 24: 0 + 6 + 1 + 24 + 6 = 37, one less for a leap-year January gives
    // 36, and 36 % 7 = 1, Monday.
    int w = MONTH_KEY[month - 1] + year / 4 + day + year + 6;
    if (leapYear(year) && month <= 2) --w;
    w %= 7;
    // A remainder of 0 is Sunday, 7.
    return static_cast<uint8_t>(w == 0 ? 7 : w);
}
}  // namespace

void enterDate() {
    uint8_t day = 1, month = 1, year = 4;
    readClockDate(day, month, year);
    printText(lcd("\fAktuelles Datum?~\fcurrent date?"));
    keyboardState.rightIsEnter = true;
    int field = 0;
    bool entered = false;
    // The loop ends when Esc steps back past the day field or when a valid date is confirmed in
    // the year field.
    while (field >= 0 && !entered) {
        moveLcd(DAY_AT, 1);
        printDate(day, month, year);
        bool confirmed = false;
        // Days run from 1 to 31 whatever the month; daysIn checks the month once the year is
        // confirmed.
        if (field == 0) confirmed = editByte(DAY_AT, 1, 31, day, "");
        else if (field == 1) confirmed = editByte(MONTH_AT, 1, 12, month, "");
        else confirmed = editByte(YEAR_AT, 4, 99, year, "");
        // Esc steps back one field; from the day field, field becomes -1 and the date is not
        // written.
        if (!confirmed) {
            --field;
            continue;
        }
        if (field < 2) {
            ++field;
        } else if (day > daysIn(month, year)) {
            toneAlarm();
            field = 1;
        } else {
            entered = true;
        }
    }
    keyboardState.rightIsEnter = false;
    if (!entered) return;
    // The confirmed date is printed once more before the weekday is added beside it.
    moveLcd(DAY_AT, 1);
    printDate(day, month, year);
    const uint8_t weekday = weekdayOf(day, month, year);
    moveLcd(WEEKDAY_AT, 1);
    putLcdChar(' ');
    // The weekday runs from 1 to 7, so weekday - 1 picks Mo to So.
    printItem(lcd("Mo_Di_Mi_Do_Fr_Sa_So_??~Mo_Tu_We_Th_Fr_Sa_Su_??"), weekday - 1);
    // The weekday is computed here from the date rather than entered, and goes to the clock with
    // it.
    writeClockDate(weekday, day, month, year);
    waitKey("");
}
