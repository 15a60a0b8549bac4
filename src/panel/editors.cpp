// editRegisterValue, editByte, editTimeField, editTime and editText.
#include "panel/editors.h"

#include "link/command.h"
#include "link/transactions.h"
#include "platform/platform.h"
#include "platform/state_reset.h"
#include "session/session.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "console/message_box.h"
#include "panel/tones.h"

#include <string>

EditorFlags editorFlags;

namespace {
ResetRegistration resetEditors([] { editorFlags = EditorFlags{}; });

constexpr uint32_t POLL_MS = 50;
constexpr uint8_t LINE_2 = 0x40;
// The title shown is register 25's, but its value is read from and written to register 0x8F.
constexpr uint8_t FLOW_REGISTER = 25;
constexpr uint8_t FLOW_STORED_IN = 0x8F;
// The two offset registers. Their views also show the reading of register 0 or 1 as the offset
// being edited would change it.
constexpr uint8_t COLLECTOR_CALIBRATION = 23;
constexpr uint8_t BATH_CALIBRATION = 24;
constexpr uint8_t CALIBRATED_COLUMN = 8;
constexpr const char* TRANSFER = "Übertrage Daten\nbitte warten ...";

// Titles of registers 8 to 25, German only; \t marks the value position.
const std::string& registerTitles() {
    static const std::string titles = lcd(
        "SolarkÜhl Diff\n-\t    °C_"
        "Sol heizen wenn\nDiff über \t    °C_"
        "mit Solar heizen\nbis Bad \t    °C_"
        "Bad Konv. heizen\nbis \t    °C_"
        "Bad kühlen wenn\nBad über \t    °C_"
        "Konv Ein unter\n     °C_"
        "Alarm wenn Bad\nunter \t     °C_"
        "Alarm wenn Bad\nüber \t     °C_"
        "Sol Ein wenn\nKol unter \t    °C_"
        "Sol Ein wenn\nKol über \t     °C_"
        "Alarm wenn Koll\nunter \t     °C_"
        "Alarm wenn Koll\nüber \t     °C_"
        "Sol Diff Regler\n    °C_"
        "Sol Max Regler\n    °C_"
        "Hysterese für\nKonv Heiz \t    °C_"
        "Koll Kalibrieren\n     °C=     °C_"
        "Bad Kalibrieren\n     °C=     °C_"
        "Kollektordurch-\nfluss=\t      m3/h");
    return titles;
}

// The idle turn of an editor: sleep until a key or the periodic tasks.
void idle() { idleWait(POLL_MS); }

void redrawn() {
    homeLcd();
    sendCommand(CMD_REDRAWN, 0);
}

void stepTone() { toneClick(); }

// Four tones: stored and changed, stored unchanged, changes dropped, and left unchanged.
void endTone(bool confirmed, bool changed) {
    if (confirmed) changed ? toneChanged() : toneStored();
    else changed ? toneDiscard() : toneCancel();
}

// Takes the pending steps; 0 when there are none.
int takeSteps() {
    // The count is signed; negative steps turn the value down.
    const int steps = keyboardState.stepCount;
    keyboardState.stepCount = 0;
    return steps;
}

// The value's place on line 2, whatever line the position names.
void toValueSlot() { moveLcd(static_cast<uint8_t>(displayState.valueSlot | LINE_2), 1); }
}  // namespace

// Always one decimal place, or two for the flow register. A sign column is added when the range
// reaches below zero, and a fourth digit cell when it reaches 1000. This is set again on each
// redraw because the end of the key loop clears numberFormat.
void useRegisterValueFormat(int16_t min, int16_t max, uint8_t reg) {
    numberFormat.decimalPoint = true;
    numberFormat.twoDecimals = reg == FLOW_REGISTER;
    numberFormat.signColumn = min < 0;
    numberFormat.fourDigits = max >= 1000;
}

void printByteValue(uint8_t flags, int8_t min, uint8_t max, int value) {
    numberFormat.doubled = (flags & EDIT_DOUBLED) != 0;
    // Two cells are enough up to 99 shown. With doubled, a max of 50 already shows as 100.
    numberFormat.threeDigits = numberFormat.doubled ? max > 49 : max > 99;
    // Below min, with EDIT_OFF_BELOW_MIN, the value means off and is shown as dashes as wide as
    // the digits.
    if ((flags & EDIT_OFF_BELOW_MIN) && value < min) {
        printText(numberFormat.threeDigits ? "---" : "--");
    } else {
        putLcdChar('\b');
        printTwoDigits(static_cast<uint8_t>(value));
        putLcdChar('\b');
    }
}

void editRegisterValue(int16_t min, int16_t max, uint8_t reg) {
    const uint8_t stored = reg == FLOW_REGISTER ? FLOW_STORED_IN : reg;
    const int16_t original = static_cast<int16_t>(readRegister(stored));
    int value = original;
    // The calibration views show what the measured temperature would read
    // with the new offset.
    int offset = 0;
    if (reg == COLLECTOR_CALIBRATION || reg == BATH_CALIBRATION)
        offset = static_cast<int16_t>(readRegister(reg == COLLECTOR_CALIBRATION ? 0 : 1)) - original;
    // Each step moves the value by 5 unless the caller set stepByOne or stepByTwo. Both flags are
    // cleared after the edit, so they hold for one edit only.
    const int factor = editorFlags.stepByOne ? 1 : editorFlags.stepByTwo ? 2 : 5;

    KeyCode key = KEY_NONE;
    // The outer loop redraws the title and value from scratch, which is needed after the Info
    // screen has covered the display. When the Info screen is not allowed, the Info key only
    // causes this redraw.
    for (;;) {
        useRegisterValueFormat(min, max, reg);
        keyboardState.fastSteps = true;
        clearLcd();
        printItem(registerTitles(), reg - 8);

        bool drawn = false;
        int lastDrawn = 0;
        key = KEY_NONE;
        while (key == KEY_NONE) {
            // Only a changed value is drawn again, so idle turns do not rewrite the display.
            if (!drawn || value != lastDrawn) {
                drawn = true;
                lastDrawn = value;
                toValueSlot();
                putLcdChar('\b');
                printNumber(static_cast<int16_t>(value));
                putLcdChar('\b');
                if (reg == COLLECTOR_CALIBRATION || reg == BATH_CALIBRATION) {
                    const bool four = numberFormat.fourDigits;
                    // The corrected reading always takes the four-digit layout; the value's own
                    // layout is put back for the next redraw.
                    numberFormat.fourDigits = true;
                    moveLcd(CALIBRATED_COLUMN, 1);
                    printNumber(static_cast<int16_t>(value + offset));
                    numberFormat.fourDigits = four;
                }
                redrawn();
            }
            if (const int steps = takeSteps()) {
                value += steps * factor;
                stepTone();
                // The clamp comes after the click, so turning past a limit still clicks while the
                // value stays at the limit.
                if (value < min) value = min;
                if (value > max) value = max;
            } else {
                idle();
            }
            runPeriodicTasks();
            key = readKey();
        }
        numberFormat = NumberFormat{};
        keyboardState.fastSteps = false;
        // Any key but Info ends the edit; only Enter then writes.
        if (key != KEY_INFO) break;
        if (keyboardState.infoAllowed) runInfoScreen();
    }
    editorFlags.stepByOne = false;
    editorFlags.stepByTwo = false;

    const bool changed = value != original;
    if (key == KEY_ENTER) {
        endTone(true, changed);
        // Written even when unchanged: the controller takes it as confirmed.
        writeRegister(stored, static_cast<uint16_t>(value));
    } else {
        endTone(false, changed);
    }
}

uint8_t editByte(uint8_t flags, int8_t min, uint8_t max, uint8_t& valueRef, std::string_view prompt) {
    const bool offBelowMin = (flags & EDIT_OFF_BELOW_MIN) != 0;
    const int original = valueRef;
    int value = original;
    const bool infoAllowed = keyboardState.infoAllowed;
    // Position bits in flags override the slot that a "\t" or clearLcd chose.
    if (flags & EDIT_POSITION_BITS) displayState.valueSlot = flags & EDIT_POSITION_BITS;

    KeyCode key = KEY_NONE;
    for (;;) {
        keyboardState.fastSteps = true;
        // The prompt is printed again after each Info screen. Without a prompt, the Info screen is
        // barred for the whole edit, and the caller's setting is restored when the edit ends.
        if (!prompt.empty()) printText(prompt);
        else keyboardState.infoAllowed = false;

        bool drawn = false;
        int lastDrawn = 0;
        key = KEY_NONE;
        while (key == KEY_NONE) {
            if (!drawn || value != lastDrawn) {
                drawn = true;
                lastDrawn = value;
                toValueSlot();
                printByteValue(flags, min, max, value);
                redrawn();
            }
            // With off below min and min 5, off (0) stepped up by one lands on 5. Stepping 5 down
            // by one gives 4, which is below min, so the value becomes 0 again, meaning off.
            if (const int steps = takeSteps()) {
                // Stepping up from "off" lands on the smallest real value.
                if (offBelowMin && value < min && steps > 0) value = min;
                else value = static_cast<int16_t>(value + steps);
                homeLcd();
                stepTone();
            } else {
                idle();
            }
            // On the sum, so a step down from 0 goes below min, not round to 255.
            if (value < min) value = offBelowMin ? 0 : min;
            if (value > max) value = max;
            runPeriodicTasks();
            key = readKey();
        }
        keyboardState.fastSteps = false;
        // The width flags that printByteValue set are cleared, so the next printer starts plain.
        numberFormat.threeDigits = false;
        numberFormat.doubled = false;
        if (key != KEY_INFO) break;
        if (keyboardState.infoAllowed) runInfoScreen();
    }
    keyboardState.infoAllowed = infoAllowed;

    const bool changed = value != original;
    if (key != KEY_ENTER) {
        endTone(false, changed);
        return 0;
    }
    endTone(true, changed);
    // The caller's byte changes only on Enter; the return value says whether it did.
    valueRef = static_cast<uint8_t>(value);
    return 1;
}

uint8_t editTimeField(uint8_t column, uint8_t otherColumn, int8_t min, int8_t max, uint8_t& valueRef,
                      const uint8_t& other) {
    // The controller compares a field as a signed byte: a stored byte above
    // 127 is below any minimum, not above the maximum.
    const int original = static_cast<int8_t>(valueRef);
    int value = original;
    numberFormat.doubled = false;
    // Minute 60 is offered only when the caller allows it. editTime clears the permission unless
    // the hour is 23, so 23:60 is the only such time it lets through.
    if (max == 59 && editorFlags.allowMinute60) max = 60;

    KeyCode key = KEY_NONE;
    // Declared outside the loops, so after Enter it still holds the last value drawn.
    int lastDrawn = 0;
    for (;;) {
        keyboardState.fastSteps = true;
        bool drawn = false;
        key = KEY_NONE;
        while (key == KEY_NONE) {
            if (!drawn || value != lastDrawn) {
                drawn = true;
                lastDrawn = value;
                // The other field is drawn plain first, then this field is drawn highlighted.
                moveLcd(otherColumn, 1);
                printTwoDigits(other);
                moveLcd(column, 1);
                putLcdChar('\b');
                printTwoDigits(static_cast<uint8_t>(value));
                putLcdChar('\b');
                sendCommand(CMD_REDRAWN, 0);
            }
            if (const int steps = takeSteps()) {
                value += steps;
                homeLcd();
                stepTone();
            } else {
                idle();
            }
            // The clamp runs on every turn, with or without steps, so a stored value out of range
            // is pulled to the nearest limit at once and then counts as changed.
            if (value < min) value = min;
            if (value > max) value = max;
            runPeriodicTasks();
            key = readKey();
        }
        keyboardState.fastSteps = false;
        if (key != KEY_INFO) break;
        // Without the Info screen the Info key backs out of the field.
        if (!keyboardState.infoAllowed) {
            key = KEY_ESC;
            break;
        }
        runInfoScreen();
    }

    const bool changed = value != original;
    if (key != KEY_ENTER) {
        endTone(false, changed);
        return 0;
    }
    if (value != min) {
        moveLcd(column, 1);
        printTwoDigits(static_cast<uint8_t>(lastDrawn));
    }
    endTone(true, changed);
    valueRef = static_cast<uint8_t>(value);
    return 1;
}

uint8_t editTime(uint8_t column, uint8_t& hours, uint8_t& minutes, int8_t minHour) {
    keyboardState.rightIsEnter = true;
    numberFormat.doubled = false;
    uint8_t h = hours;
    uint8_t m = minutes;
    uint8_t result = 0;
    for (;;) {
        // The minute field sits three columns right of the hour, past the colon. A negative
        // minHour means 0.
        if (!editTimeField(column, static_cast<uint8_t>(column + 3), minHour < 0 ? 0 : minHour, 23, h, m)) break;
        hours = h;
        if (h != 23) editorFlags.allowMinute60 = false;
        // Each try at the minutes starts again from the caller's minutes. Esc there goes back to
        // the hour field; Esc on the hour field ends with 0.
        m = minutes;
        if (editTimeField(static_cast<uint8_t>(column + 3), column, 0, 59, m, h)) {
            minutes = m;
            result = 1;
            break;
        }
    }
    keyboardState.rightIsEnter = false;
    return result;
}

namespace {
// Every value a step can produce, back into the kind's character set, so
// that up and down cycle through it.
int foldCharacter(int kind, int c) {
    switch (kind) {
        case 0:  // space, A-Z, [ \ ] (Ä Ö Ü)
            if (c < 0x20) return ']';
            if (c >= 0x21 && c <= 0x2F) return 'A';
            if (c >= 0x30 && c <= 0x40) return ' ';
            if (c > ']') return ' ';
            return c;
        case 1:  // space, "!", ",", 0-9
            if (c < 0x20) return '9';
            if (c >= 0x22 && c <= 0x26) return ',';
            if (c >= 0x27 && c <= 0x2B) return '!';
            if (c == '-') return '0';
            if (c == '.' || c == '/') return ',';
            if (c > '9') return ' ';
            return c;
        default:  // space, 0-9
            if (c < 0x20) return '9';
            if (c >= 0x21 && c <= 0x28) return '0';
            if (c >= 0x29 && c <= 0x2F) return ' ';
            if (c > '9') return ' ';
            return c;
    }
}

}  // namespace

uint8_t editText(int kind, std::string_view prompt) {
    // Kind 0 texts are 8 characters long, the others 12; both copies are cut or padded with spaces
    // to that length.
    const size_t length = kind == 0 ? 8 : 12;
    // Read twice, as the controller's own terminal does: a reference to
    // tell a change by, and the copy that is edited.
    showWaitBanner(TRANSFER);
    std::string reference, working;
    readTextBlock(kind, reference);
    readTextBlock(kind, working);
    restoreScreen();
    reference.resize(length, ' ');
    working.resize(length, ' ');

    if (!prompt.empty()) printText(prompt);
    keyboardState.rightIsEnter = true;
    size_t index = 0;
    uint8_t result = 0;
    for (;;) {
        moveLcd(0, 1);
        for (size_t i = 0; i < length; ++i) putLcdChar(static_cast<uint8_t>(working[i]));
        // c holds the character at index until Enter stores it.
        int c = static_cast<uint8_t>(working[index]);
        bool first = true;
        KeyCode key = KEY_NONE;
        while (key == KEY_NONE) {
            // The first turn draws the current character without taking any steps.
            if (!first) {
                const int steps = takeSteps();
                if (steps == 0) {
                    idle();
                    runPeriodicTasks();
                    key = readKey();
                    continue;
                }
                c += steps;
                // "^" and "_" are the display's own marks.
                if (c == '^' || c == '_') c = steps > 0 ? 0x60 : ']';
                homeLcd();
                toneClick();
                sendCommand(CMD_REDRAWN, 0);
            }
            first = false;
            // Stepping up from ] skips "^" and lands on 0x60, which every kind folds to space.
            // Stepping down from 0x60 lands on ], which kinds 1 and 2 fold to space.
            c = foldCharacter(kind, c);
            moveLcd(static_cast<uint8_t>(index), 1);
            putLcdChar('\b');
            // A space is shown as "_" so the edited cell stays visible. putLcdChar prints "_"
            // itself; only the text printers stop at it.
            putLcdChar(c == ' ' ? '_' : static_cast<uint8_t>(c));
            putLcdChar('\b');
            runPeriodicTasks();
            key = readKey();
        }
        if (key == KEY_ENTER) {
            working[index] = static_cast<char>(c);
            if (++index == length) {
                // Once every position is confirmed, the text is written only when it differs from
                // the reference copy. Either way the edit counts as done.
                if (working == reference) {
                    toneStored();
                } else {
                    showWaitBanner(TRANSFER);
                    writeTextBlock(kind, working);
                    restoreScreen();
                    toneChanged();
                }
                result = 1;
                break;
            }
            stepTone();
        } else if (key == KEY_ESC) {
            // Esc at the first position cancels the edit. Anywhere else it moves back one position
            // and drops the pending character.
            if (index == 0) {
                endTone(false, working != reference);
                break;
            }
            --index;
            stepTone();
        }
        // Info: drawn again, the Info screen is not opened here.
    }
    keyboardState.rightIsEnter = false;
    return result;
}
