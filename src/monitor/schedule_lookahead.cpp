// The look-ahead of the filter programs and the backwash schedule.
#include "monitor/schedule_lookahead.h"

#include "link/transactions.h"
#include "monitor/monitor_state.h"
#include "session/controller_status.h"
#include "panel/display.h"

#include <array>
#include <cstdint>

namespace {
constexpr uint8_t CLOCK_WEEKDAY = 3;
constexpr uint8_t CLOCK_BACKWASH_WEEKS = 60;
constexpr uint8_t BACKWASH_DAYS = 1;  // settings bytes of clock addresses 9..11
constexpr uint8_t BACKWASH_HOUR = 2;
constexpr uint8_t BACKWASH_MINUTE = 3;
constexpr uint8_t DISABLED = 0x80;
constexpr uint8_t PAST_SUNDAY = 0x80;

int dayIndex(uint8_t dayBit) {
    int i = 0;
    while (dayBit > 1) {
        dayBit >>= 1;
        ++i;
    }
    return i;
}

uint8_t nextDay(uint8_t dayBit) {
    dayBit = static_cast<uint8_t>(dayBit << 1);
    return dayBit & PAST_SUNDAY ? 1 : dayBit;
}

// The weekday of the controller's clock as a day bit; 0 when the clock has
// none, after "Wochentag?" has been printed.
uint8_t todayBit() {
    const uint8_t w = readClock(CLOCK_WEEKDAY) & 0x07;
    if (w == 0) {
        printText("Wochentag?");
        return 0;
    }
    return static_cast<uint8_t>(1 << (w - 1));
}

// Reads the clock into the status cache, where the other screens look.
void readNow(uint8_t& h, uint8_t& m) {
    readClockTime(controllerStatus.clockHour, controllerStatus.clockMinute);
    h = controllerStatus.clockHour;
    m = controllerStatus.clockMinute;
}

struct Cursor {
    uint8_t h = 0;
    uint8_t m = 0;
    uint8_t day = 0;
    uint8_t stopBit = 0;
    bool advanced = false;
    bool wrapped = false;

    // False when a whole week has gone by without a change.
    bool toNextDay() {
        h = 0;
        m = 0;
        advanced = true;
        day = static_cast<uint8_t>(day << 1);
        if (wrapped && day == stopBit) return false;
        if (day & PAST_SUNDAY) {
            day = 1;
            wrapped = true;
        }
        return true;
    }
};

const std::array<uint8_t, 5>& program(int r) { return settingsMemory.switchingTimes[static_cast<size_t>(r)]; }

bool usable(int r, uint8_t day) {
    const uint8_t days = program(r)[0];
    return !(days & DISABLED) && (days & day);
}
}  // namespace

void showNextSwitchTime(bool pumpOn) {
    Cursor c;
    readNow(c.h, c.m);
    c.day = todayBit();
    if (c.day == 0) return;
    c.stopBit = static_cast<uint8_t>(c.day << 1);

    if (pumpOn) {
        // Follow the running period to its end, joining periods that follow
        // each other, across midnight when one ends at 23:60.
        bool extended = true;
        while (extended) {
            extended = false;
            for (int r = 8; r >= 0; --r) {
                const auto& p = program(r);
                if (!usable(r, c.day)) continue;
                const bool startsBefore = p[1] < c.h || (p[1] == c.h && p[2] <= c.m);
                const bool endsAfter = p[3] > c.h || (p[3] == c.h && p[4] > c.m);
                if (!startsBefore || !endsAfter) continue;
                c.h = p[3];
                c.m = p[4];
                if (c.m == 60 && !c.toNextDay()) {
                    printText("immer");
                    return;
                }
                extended = true;
                break;
            }
        }
    } else {
        for (;;) {
            int best = -1;
            for (int r = 8; r >= 0; --r) {
                const auto& p = program(r);
                if (!usable(r, c.day)) continue;
                if (p[1] < c.h || (p[1] == c.h && p[2] < c.m)) continue;
                if (best < 0 || minutesOf(p[1], p[2]) <= minutesOf(program(best)[1], program(best)[2])) best = r;
            }
            if (best >= 0) {
                c.h = program(best)[1];
                c.m = program(best)[2];
                break;
            }
            if (!c.toNextDay()) {
                printText("immer");
                return;
            }
        }
    }
    printText("bis ");
    if (c.advanced) printItem(WEEKDAY_NAMES, dayIndex(c.day));
    printTime(c.h, c.m);
    // The controller's clock once more, so the cache stays the real time
    // for the screens that read it next.
    uint8_t h = 0;
    uint8_t m = 0;
    readNow(h, m);
}

int16_t filterMinutesToBackwash(uint8_t intervalHours, uint16_t filterMinutes) {
    const int left = intervalHours * 60 - static_cast<int>(filterMinutes);
    // Past the interval the backwash is due: nothing left, not a negative time.
    return static_cast<int16_t>(left < 0 ? 0 : left);
}

void showNextBackwash() {
    const uint8_t hours = readRegister(28) & 0xFF;
    // Bit 7 names no day; a mask of it alone must not send the day search
    // round for ever.
    const uint8_t days = settingsMemory.settingsBytes[BACKWASH_DAYS] & 0x7F;
    const bool both = days != 0 && hours != 0;
    const uint8_t phase = infoPaneState.infoPhase;

    if (!(phase == 1 && both)) {
        if (hours != 0) {
            printText("in ");
            printDuration(filterMinutesToBackwash(hours, readRegister(26)));
            printText(" FiltMin");
            return;
        }
        if (days == 0) {
            printText("EXTERN oder HAND");
            return;
        }
    }

    uint8_t day = todayBit();
    if (day == 0) return;
    const uint8_t startHour = settingsMemory.settingsBytes[BACKWASH_HOUR];
    const uint8_t startMinute = settingsMemory.settingsBytes[BACKWASH_MINUTE];
    // The time the periodic tasks last read; no exchange of its own.
    const uint8_t h = controllerStatus.clockHour;
    const uint8_t m = controllerStatus.clockMinute;
    if ((day & days) && (startHour < h || (startHour == h && startMinute < m))) day = nextDay(day);
    while (!(day & days)) day = nextDay(day);

    const uint8_t weeks = readClock(CLOCK_BACKWASH_WEEKS);
    if (!(weeks & 0x80) && (weeks & 0x70) && (phase == 0 || both)) {
        const uint8_t k = weeks & 0x07;
        if (k == 1) {
            printText(lcd("nächste Woche"));
        } else {
            printText("in ");
            putLcdChar(static_cast<uint8_t>('0' + k));
            printText(" Wochen");
        }
        return;
    }
    printText("am ");
    printItem(WEEKDAY_NAMES, dayIndex(day));
    printText(" um ");
    printTime(startHour, startMinute);
}
