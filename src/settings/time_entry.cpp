// enterTime, runSeconds and showTimeLeft.
#include "settings/time_entry.h"

#include "panel/display.h"
#include "panel/editors.h"
#include "panel/keyboard_state.h"

namespace {
constexpr uint8_t HOURS_AT = 0x40;    // line 2, column 0
constexpr uint8_t MINUTES_AT = 0x43;  // line 2, column 3
constexpr unsigned LONGEST_RUN_MINUTES = 1079;
constexpr uint16_t LONGEST_RUN_SECONDS = 64799;
}  // namespace

bool enterTime(std::string_view text, uint8_t& hours, uint8_t& minutes) {
    printText(text);
    moveLcd(HOURS_AT, 1);
    printTime(hours, minutes);
    keyboardState.rightIsEnter = true;
    // The fields are edited on copies, so Esc at the hours returns false with the caller's hours
    // and minutes untouched.
    uint8_t h = hours;
    uint8_t m = minutes;
    bool stored = false;
    // Esc on the minutes goes back to the hours.
    while (editByte(HOURS_AT, 0, 23, h, "")) {
        // h keeps the hours already typed, so going back to the hours field starts from them.
        if (editByte(MINUTES_AT, 0, 59, m, "")) {
            hours = h;
            minutes = m;
            stored = true;
            break;
        }
    }
    // The flag is set only for the editing loop and cleared on its single way out.
    keyboardState.rightIsEnter = false;
    return stored;
}

uint16_t runSeconds(uint8_t hours, uint8_t minutes) {
    unsigned duration = hours * 60u + minutes;
    if (duration == 0) duration = 1;
    // 2:30 gives 150 minutes, 9000 s; 18:00 gives 1080 minutes, past 1079, so the 64799 s cap.
    return duration > LONGEST_RUN_MINUTES ? LONGEST_RUN_SECONDS : static_cast<uint16_t>(duration * 60);
}

void showTimeLeft(uint16_t seconds) {
    moveLcd(HOURS_AT, 1);
    // 64799 s shows as 1079 minutes and 59 seconds.
    printDuration(static_cast<int16_t>(seconds / 60));
    putLcdChar(':');
    printTwoDigits(static_cast<uint8_t>(seconds % 60));
    homeLcd();
}
