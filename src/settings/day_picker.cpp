// pickDays.
#include "settings/day_picker.h"

#include "link/command.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/tones.h"

namespace {
// Bit d of a days byte is day d, Monday 0 to Sunday 6, so the picker's cursor runs from 0 to WEEK
// − 1.
constexpr int WEEK = 7;
// Only these seven bits are edited: a caller's bit 7 is dropped from the working copy, so it is
// cleared whenever days is written back.
constexpr uint8_t ALL_DAYS = 0x7F;
constexpr uint8_t LINE_2 = 0x40;
constexpr uint32_t TURN_MS = 50;

void drawDays(uint8_t days, int cursor) {
    moveLcd(LINE_2, 1);
    printDays(days, cursor);
    homeLcd();
    sendCommand(CMD_REDRAWN, 0);
}
}  // namespace

void printDays(uint8_t days, int cursor) {
    for (int d = 0; d < WEEK; ++d) {
        // The '\b' on both sides of the cursor's field highlights it. A cursor of −1 matches no
        // day, so nothing is highlighted.
        if (d == cursor) putLcdChar('\b');
        if ((days >> d) & 1) printItem(dayNames(), d);
        else printText("--");
        if (d == cursor) putLcdChar('\b');
    }
}

const std::string& dayNames() {
    static const std::string names = lcd("Mo_Di_Mi_Do_Fr_Sa_So_??~Mo_Tu_We_Th_Fr_Sa_Su_??");
    return names;
}

bool pickDays(uint8_t& days, std::string_view prompt, bool rightIsEnter, bool keepWhenLeft) {
    const uint8_t before = days & ALL_DAYS;
    uint8_t working = before;
    int cursor = 0;
    bool passedSunday = false;
    printText(prompt);
    keyboardState.rightIsEnter = rightIsEnter;
    // Steps counted before the picker opened must not toggle Monday.
    keyboardState.stepCount = 0;
    bool redraw = true;
    for (;;) {
        if (redraw) drawDays(working, cursor);
        redraw = false;
        // Three steps at once toggle the day once, since only the oddness of the count matters.
        if (const int steps = keyboardState.stepCount) {
            keyboardState.stepCount = 0;
            // Two steps at once toggle the day twice.
            if (steps % 2 != 0) working = static_cast<uint8_t>(working ^ (1 << cursor));
            toneClick();
            redraw = true;
        } else {
            // The wait happens only on a pass without steps, so a quick turn is answered at once.
            idleWait(TURN_MS);
        }
        runPeriodicTasks();
        const KeyCode key = readKey();
        if (key == KEY_ENTER) {
            toneStored();
            // Enter on Sunday makes the cursor 7, which ends the picker with the picked days
            // stored.
            if (++cursor == WEEK) {
                if (working != before) toneChanged();
                days = working;
                passedSunday = true;
                break;
            }
            redraw = true;
        } else if (key == KEY_ESC) {
            // A hotkey leaves at once rather than stepping back day by day.
            if (cursor > 0 && !keyboardState.hotkeyPending) {
                --cursor;
                toneLeave();
                redraw = true;
                continue;
            }
            // Reached by Esc at Monday or with a hotkey pending.
            if (working != before) toneDiscard();
            if (keepWhenLeft) days = working;
            break;
        }
    }
    // Cleared on both exits, so later screens do not take the right arrow as Enter.
    keyboardState.rightIsEnter = false;
    return passedSunday;
}
