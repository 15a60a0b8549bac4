// runFilterMenu and its entries: pump mode, filter programs, motor
// protection, external inputs, manual-on protection.
#include "settings/filter_menu.h"

#include "link/command.h"
#include "link/transactions.h"
#include "session/session.h"
#include "settings/branch_menu.h"
#include "settings/setting_lists.h"
#include "settings/day_picker.h"
#include "prompts/filter_prompts.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
constexpr uint8_t CMD_PUMP_MODE = 0x04;
constexpr uint8_t CMD_MANUAL_ON_PROTECTION = 0x26;
constexpr uint8_t CMD_THRESHOLD_PERCENT = 0x37;

constexpr uint8_t REG_INPUTS = 3;
constexpr uint8_t REG_MODES = 4;
constexpr uint8_t REG_THRESHOLD = 25;
constexpr uint8_t REG_PROTECTION = 32;
constexpr uint8_t REG_PERCENT = 139;

// High byte of register 3, as motorProtectionPass tests it.
constexpr uint8_t MOTOR_ALARM = 0x30;      // relay fault or trip, register 3's high byte
constexpr uint16_t NOT_ADJUSTED = 256;     // a threshold up to this was never adjusted
constexpr uint8_t EXPERT_MODE = 0x04;      // display settings
constexpr uint8_t FIXED_THRESHOLD_FIRMWARE = 14;  // up to this the percentage cannot be changed
constexpr uint8_t MANUAL_ON_BIT = 5;       // of register 32
constexpr int PERCENT_MIN = 115;
constexpr int PERCENT_MAX = 145;
constexpr int PERCENT_NOMINAL = 130;

constexpr uint8_t LINE_2 = 0x40;
constexpr uint8_t PERCENT_AT = LINE_2 | 5;
constexpr uint8_t START_AT = LINE_2 | 0;
constexpr uint8_t END_AT = LINE_2 | 10;
constexpr uint8_t DAYS_AT = 2;
constexpr uint32_t TURN_MS = 50;

// Choice indexes of the Filter menu, in the order runSubMenu passes them.
enum FilterEntry : uint8_t { PUMP_MODE, PROGRAMS, MOTOR_PROTECTION, INPUTS, MANUAL_ON };
// Item indexes of the day-choice menu in editRecord.
enum RecordChoice : uint8_t { EVERY_DAY_CHOICE, KEEP_DAYS, PICK_DAYS, NEVER_CHOICE };
// Indexes into a FilterProgram, in the layout the header gives.
enum Field { DAYS, START_HOUR, START_MINUTE, END_HOUR, END_MINUTE };

constexpr uint8_t EVERY_DAY = 0x7F;
constexpr uint8_t NEVER = 0x80;  // set over the days, which stay for later
constexpr int RECORDS = 9;
constexpr int WEEK = 7;
constexpr uint16_t LAST_MINUTE_OF_DAY = 23 * 60 + 59;

// A program never runs when no day is set or the never bit is set: 0x00 and 0x85 both count as
// never.
bool never(uint8_t days) { return days == 0 || (days & NEVER) != 0; }

// Reads and clears the step count, so each step is taken only once.
int takeSteps() {
    const int steps = keyboardState.stepCount;
    keyboardState.stepCount = 0;
    return steps;
}


// Records 0..8 show as '1'..'9'.
void putProgramDigit(int record) { putLcdChar(static_cast<uint8_t>('1' + record)); }

// --- Pump mode, inputs, manual-on protection: a list each -------------------

void pumpMode() {
    // The pump mode is the low two bits of register 4.
    const auto mode = static_cast<uint8_t>(readRegister(REG_MODES) & 0x03);
    const uint8_t choice =
        selectMenu(mode, mode, MENU_SETTING, lcd(lists::FILTER_MODE));
    // A list left without a choice sends nothing.
    if (choice != MENU_NONE) sendCommand(CMD_PUMP_MODE, choice);
}

void externalInputs() {
    const std::string menu = lcd("EXTERNE EINGÄNGE_ExtEin_ExtAus");
    const std::string functions[2] = {
        lcd(lists::EXT_IN),
        lcd(lists::EXT_OUT),
    };
    uint8_t input = 0;
    for (;;) {
        const uint8_t k = selectMenu(input, MENU_NONE, MENU_NAVIGATION, menu);
        // Only items 0 and 1 are inputs; any other result leaves this menu.
        if (k > 1) return;
        // Kept so the menu reopens on the input edited last.
        input = k;
        // ExtEin in bits 0-1 of register 3, ExtAus in bits 4-5; their
        // commands are 0x00 and 0x02.
        const int shift = 4 * k;
        // For ExtAus (k = 1) with a low byte of 0x21, the shift of 4 gives 0x02, so the list opens
        // on item 2.
        const auto value = static_cast<uint8_t>(((readRegister(REG_INPUTS) & 0xFF) >> shift) & 0x03);
        const uint8_t choice = selectMenu(value, value, MENU_SETTING, functions[k]);
        // The choice goes back shifted into its field: ExtAus with choice 3 sends command 2 with
        // 0x30.
        if (choice != MENU_NONE) sendCommand(static_cast<uint8_t>(2 * k), static_cast<uint8_t>(choice << shift));
    }
}

void manualOnProtection() {
    // Bit 5 of register 32, as 0 or 1, picks the list item; the choice is shifted back to bit 5.
    const auto value = static_cast<uint8_t>((readRegister(REG_PROTECTION) >> MANUAL_ON_BIT) & 1);
    const uint8_t choice = selectMenu(value, value, MENU_SETTING, lcd(lists::MANUAL_ON_8_HOURS));
    if (choice != MENU_NONE) sendCommand(CMD_MANUAL_ON_PROTECTION, static_cast<uint8_t>(choice << MANUAL_ON_BIT));
}

// --- Motor protection ------------------------------------------------------

// The threshold scales with the percentage from the stored one.
uint16_t scaledThreshold(int storedPercent, int percent) {
    // The quotient is truncated before the multiplication: a threshold of 2650 at 130 % gives 2650
    // / 130 = 20, and at 140 % the result is 20 × 140 = 2800.
    const uint32_t t = static_cast<uint32_t>(readRegister(REG_THRESHOLD) / storedPercent) * static_cast<uint32_t>(percent);
    return static_cast<uint16_t>(std::min<uint32_t>(t, 0xFFFF));  // a register holds no more
}

KeyCode adjustPercentage() {
    // Only the low byte of register 139 holds the percentage.
    const auto stored = static_cast<uint8_t>(readRegister(REG_PERCENT) & 0xFF);
    // A controller that never kept a percentage scales from the nominal one
    // rather than dividing by nothing.
    const int base = stored != 0 ? stored : PERCENT_NOMINAL;
    // A stored 0 starts the percentage at 0, and the first pass clamps it to 115.
    int percent = stored;
    uint16_t threshold = 0;
    printText(lcd("\fAuslösestrom än-\ndern "));
    keyboardState.stepCount = 0;
    // The first pass draws the value without a step and without a click.
    bool first = true;
    KeyCode key = KEY_NONE;
    while (key == KEY_NONE) {
        const int steps = takeSteps();
        if (steps != 0 || first) {
            // Steps are clamped, not wrapped: 140 plus 8 steps gives 145.
            percent = std::clamp(percent + steps, PERCENT_MIN, PERCENT_MAX);
            threshold = scaledThreshold(base, percent);
            moveLcd(PERCENT_AT, 1);
            printThresholdPercent(percent);
            printText("=");
            showMotorCurrent(threshold);
            homeLcd();
            sendCommand(CMD_REDRAWN, 0);
            if (!first) toneClick();
            first = false;
        } else {
            runPeriodicTasks();
            idleWait(TURN_MS);
        }
        // Any key ends the adjustment, and the caller gets that key.
        key = readKey();
    }
    if (key == KEY_ENTER) {
        // After a stored 0 the clamped percentage always differs, so Enter writes a threshold.
        if (percent == stored) {
            toneConfirm();
        } else {
            // The threshold is written for the percentage shown, and the command then sends that
            // percentage.
            writeRegister(REG_THRESHOLD, threshold);
            sendCommand(CMD_THRESHOLD_PERCENT, static_cast<uint8_t>(percent));
            toneChanged();
        }
    } else if (key == KEY_ESC) {
        // Esc writes nothing; only the tone tells whether anything had changed.
        if (percent != stored) toneDiscard();
        else toneLeave();
    }
    return key;
}

// One look at the motor protection; the key that ended it.
KeyCode motorProtectionPass() {
    // A relay fault or trip goes to the reset prompt instead of the threshold. KEY_NONE then ends
    // the motorProtection loop.
    if ((readRegister(REG_INPUTS) >> 8) & MOTOR_ALARM) {
        motorProtectionResetPrompt();
        return KEY_NONE;
    }
    const uint16_t threshold = readRegister(REG_THRESHOLD);
    if (threshold <= NOT_ADJUSTED) {
        const KeyCode key = waitKey(lcd("\fMotorschutz ist\nnicht justiert!"));
        toneAlarm();
        return key;
    }
    printText(lcd("\fAuslösestr ~\fThreshold "));
    showMotorCurrent(threshold);
    moveLcd(LINE_2, 1);
    const bool expert = (settingsMemory.displaySettings & EXPERT_MODE) != 0;
    // Outside expert mode, or on firmware up to 14, the threshold is only shown until a key is
    // pressed.
    if (!expert || deviceIdentity.firmwareVersion <= FIXED_THRESHOLD_FIRMWARE) return waitKey("OK");
    // Only item 1 opens the adjustment; anything else ends with KEY_NONE.
    if (selectMenu(0, MENU_NONE, MENU_NAVIGATION, lcd("_OK_ändern")) != 1) return KEY_NONE;
    return adjustPercentage();
}

void motorProtection() {
    // Only Info repeats the pass, which then reads the registers again after the Info screen.
    while (motorProtectionPass() == KEY_INFO)
        if (keyboardState.infoAllowed) runInfoScreen();
}

// --- Filter programs --------------------------------------------------------

void storeProgram(int record, const FilterProgram& program) {
    // The record is set in settingsMemory first, so saveSwitchingTime(record) finds the new values
    // there.
    settingsMemory.switchingTimes[static_cast<size_t>(record)] = program;
    saveSwitchingTime(record);
}

void drawProgramList(int record) {
    // Draws the list line with the program digit highlighted between the two '\b's.
    printText("\rP\b");
    putProgramDigit(record);
    putLcdChar('\b');
    showFilterProgram(settingsMemory.switchingTimes[static_cast<size_t>(record)]);
    homeLcd();
    sendCommand(CMD_REDRAWN, 0);
}

// True when Enter opened the record; record is the one shown last.
bool chooseProgram(int& record) {
    drawProgramList(record);
    keyboardState.stepCount = 0;
    for (;;) {
        const KeyCode key = readKey();
        // Wrapping covers a single pass beyond either end: record 8 plus one step gives 0, and 0
        // minus one gives 8, but 7 plus three gives 0.
        if (const int steps = takeSteps()) {
            record += steps;
            if (record < 0) record = RECORDS - 1;
            if (record >= RECORDS) record = 0;
            drawProgramList(record);
            toneClick();
        } else if (key == KEY_NONE) {
            // The wait happens only when there was neither a step nor a key.
            idleWait(TURN_MS);
        }
        runPeriodicTasks();
        // Keys are handled only after the periodic tasks have run.
        if (key == KEY_NONE) continue;
        if (key == KEY_ENTER) return true;
        if (key == KEY_INFO) {
            if (keyboardState.infoAllowed) runInfoScreen();
            // The Info screen overwrote the display, so the list is drawn again.
            drawProgramList(record);
            continue;
        }
        // Any other key, such as Esc, leaves the list.
        toneLeave();
        return false;
    }
}

// Start and end of a program that runs on some days. False on Esc at the
// start; the times in program may then be half edited.
bool editTimes(int record, FilterProgram& program) {
    printText("\fP");
    putProgramDigit(record);
    showFilterProgram(program);
    // The time entry is not to be interrupted by the Info screen.
    const bool infoAllowed = keyboardState.infoAllowed;
    keyboardState.infoAllowed = false;
    bool stored = false;
    for (;;) {
        // Esc at the start leaves with stored still false.
        if (!editTime(START_AT, program[START_HOUR], program[START_MINUTE], 0)) break;
        const uint16_t start = minutesOf(program[START_HOUR], program[START_MINUTE]);
        // An end not after the start moves one hour past it: a start of 22:30 with an end of 08:00
        // gives 23:30. A start of 23:10 gives 23:59.
        if (minutesOf(program[END_HOUR], program[END_MINUTE]) <= start) {
            if (start == LAST_MINUTE_OF_DAY) {
                toneAlarm();  // no end can follow 23:59
                continue;
            }
            if (program[START_HOUR] + 1 > 23) {
                program[END_HOUR] = 23;
                program[END_MINUTE] = 59;
            } else {
                program[END_HOUR] = static_cast<uint8_t>(program[START_HOUR] + 1);
                program[END_MINUTE] = program[START_MINUTE];
            }
        }
        moveLcd(START_AT, 1);
        printTime(program[START_HOUR], program[START_MINUTE]);
        // An end the controller holds as 23:60 (the end of the day) stays
        // so when confirmed; a start has no such form.
        editorFlags.allowMinute60 = true;
        const bool confirmed =
            editTime(END_AT, program[END_HOUR], program[END_MINUTE], static_cast<int8_t>(program[START_HOUR]));
        // Reset at once, so later time entries cannot accept minute 60.
        editorFlags.allowMinute60 = false;
        if (confirmed) {
            stored = true;
            break;
        }
        // Esc at the end goes back to the start, with the end shown as it now stands.
        moveLcd(END_AT, 1);
        printTime(program[END_HOUR], program[END_MINUTE]);
    }
    // The previous Info permission comes back on both exits.
    keyboardState.infoAllowed = infoAllowed;
    return stored;
}

// From the choice of days to the stored record, or back to the list.
void editRecord(int record) {
    // kept refers into settingsMemory and program is the working copy, so `program = kept`
    // discards every edit.
    const FilterProgram& kept = settingsMemory.switchingTimes[static_cast<size_t>(record)];
    FilterProgram program = kept;
    for (;;) {
        const uint8_t days = program[DAYS];
        // Days of 0x85 open on "never", 0x15 on "keep days", and 0x7F or 0 on "every day".
        const uint8_t initial = (days & NEVER) ? NEVER_CHOICE : days >= 1 && days < EVERY_DAY ? KEEP_DAYS : EVERY_DAY_CHOICE;
        printText("\rP");
        putProgramDigit(record);
        putLcdChar(' ');
        const uint8_t choice =
            selectMenu(initial, MENU_NONE, MENU_SETTING, lcd("_täglich_Tage lassen_Tage wählen_nie"));
        switch (choice) {
            case EVERY_DAY_CHOICE: program[DAYS] = EVERY_DAY; break;
            case KEEP_DAYS: break;
            case PICK_DAYS:
                // The picker drops bit 7, so picking days clears "never". Leaving at Monday
                // restores the record and asks again.
                if (pickDays(program[DAYS], lcd("\fwann Filter ein?"), true, false)) break;
                program = kept;
                showFilterProgram(program);
                continue;
            // Only bit 7 is added, so the days stay for a later "keep days".
            case NEVER_CHOICE: program[DAYS] = static_cast<uint8_t>(program[DAYS] | NEVER); break;
            // Leaving the day menu returns without storing.
            default: return;
        }
        // A program that never runs is stored without a time entry.
        if (never(program[DAYS]) || editTimes(record, program)) {
            storeProgram(record, program);
            return;
        }
        // Esc at the start time discards the partly edited times and returns to the day choice.
        program = kept;
        showFilterProgram(program);
    }
}
}  // namespace

void printThresholdPercent(int percent) {
    // 118 shows as "-" and 12, and 130 shows as "+" with a distance of 0.
    printText(percent < PERCENT_NOMINAL ? "-\b" : "+\b");
    printTwoDigits(static_cast<uint8_t>(std::abs(percent - PERCENT_NOMINAL)));
    printText("\b%");
}

void showFilterProgram(const FilterProgram& program) {
    moveLcd(DAYS_AT, 0);
    putLcdChar(' ');
    const uint8_t days = program[DAYS];
    // The never test comes first, so 0xFF shows as never, not as every day.
    if (never(days)) {
        printText(lcd("nie"));
    } else if (days == EVERY_DAY) {
        printText(lcd("täglich"));
    } else {
        for (int d = 0; d < WEEK; ++d)
            if ((days >> d) & 1) printItem(dayNames(), d);
    }
    padLine();
    moveLcd(LINE_2, 1);
    const uint16_t start = minutesOf(program[START_HOUR], program[START_MINUTE]);
    const uint16_t end = minutesOf(program[END_HOUR], program[END_MINUTE]);
    // Times show only for a program that runs with a start before its end. 08:00 to 08:00 shows
    // dashes.
    if (!never(days) && start < end) {
        printTime(program[START_HOUR], program[START_MINUTE]);
        printText(" ... ");
        printTime(program[END_HOUR], program[END_MINUTE]);
    } else {
        printText("--:-- ... --:--");
    }
    // Line 2 had whatever the screen before left there.
    padLine();
}

void editFilterPrograms() {
    // record survives each edit, so the list reopens on the program edited last.
    int record = 0;
    while (chooseProgram(record)) editRecord(record);
}

void runFilterMenu() {
    const std::string menu = lcd(
        "FILTER~FILTER_Auto-Aus-Hand^_Filterzeiten_Motorschutz_Externe Eingänge_Handein-Schutz~"
        "Auto-Off-Man_Filtering times_Motorprotection_external Inputs_ManOn-Protection");
    // runSubMenu passes the chosen index; indexes beyond MANUAL_ON do nothing.
    runSubMenu(menu, [](uint8_t choice) {
        switch (choice) {
            case PUMP_MODE: pumpMode(); break;
            case PROGRAMS: editFilterPrograms(); break;
            case MOTOR_PROTECTION: motorProtection(); break;
            case INPUTS: externalInputs(); break;
            case MANUAL_ON: manualOnProtection(); break;
            default: break;
        }
    });
}
