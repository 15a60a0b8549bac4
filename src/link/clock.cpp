// The controller's clock chip: BCD conversions, time and date, the
// summer-time flag kept beside the time, and the packed date.
#include "link/transactions.h"

namespace {
// Clock-chip addresses of the time and date (packed BCD).
constexpr uint8_t CLOCK_SECONDS = 0;
constexpr uint8_t CLOCK_MINUTES = 1;
constexpr uint8_t CLOCK_HOURS = 2;
constexpr uint8_t CLOCK_WEEKDAY = 3;  // 1..7, 7 = Sunday, a plain number
constexpr uint8_t CLOCK_DAY = 4;
constexpr uint8_t CLOCK_MONTH = 5;
constexpr uint8_t CLOCK_YEAR = 6;

constexpr uint8_t SUNDAY = 7;
constexpr uint8_t MARCH = 0x03;    // BCD months
constexpr uint8_t APRIL = 0x04;
constexpr uint8_t SEPTEMBER = 0x09;
constexpr uint8_t OCTOBER = 0x10;
constexpr uint8_t SUMMER_TIME_IN_EFFECT = 0x02;  // bit 1 of displaySettings

// Central European summer time: from the last Sunday of March, 02:00, to the
// last Sunday of October, 02:00. Both months have 31 days, so "the coming
// Sunday falls after the 31st" means the last Sunday has passed.
bool summerTimeInEffect(uint8_t weekday, uint8_t dayBcd, uint8_t monthBcd, uint8_t hours) {
    if (monthBcd >= APRIL && monthBcd <= SEPTEMBER) return true;
    const bool lastSunday = weekday == SUNDAY && dayBcd > 0x24;
    if (lastSunday)
        return (hours < 2 && monthBcd == OCTOBER) || (hours >= 2 && monthBcd == MARCH);
    const int nextSunday = (SUNDAY - weekday) + bcdToBin(dayBcd);
    return (nextSunday > 31 && monthBcd == MARCH) || (nextSunday <= 31 && monthBcd == OCTOBER);
}
}  // namespace

uint8_t bcdToBin(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

uint8_t binToBcd(uint8_t v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }

void readClockTime(uint8_t& hours, uint8_t& minutes) {
    minutes = bcdToBin(readClock(CLOCK_MINUTES) & 0x7F);
    hours = bcdToBin(readClock(CLOCK_HOURS) & 0x3F);
}

void setClockTime(uint8_t hours, uint8_t minutes) {
    writeClock(CLOCK_SECONDS, 0);
    writeClock(CLOCK_MINUTES, binToBcd(minutes));
    writeClock(CLOCK_HOURS, binToBcd(hours) & 0x3F);
    const uint8_t weekday = readClock(CLOCK_WEEKDAY);
    const uint8_t dayBcd = readClock(CLOCK_DAY) & 0x3F;
    const uint8_t monthBcd = readClock(CLOCK_MONTH) & 0x1F;
    // The controller switches the clock itself; the flag only tells it which
    // side of the switch the new time lies on.
    settingsMemory.displaySettings &= static_cast<uint8_t>(~SUMMER_TIME_IN_EFFECT);
    if (summerTimeInEffect(weekday, dayBcd, monthBcd, hours))
        settingsMemory.displaySettings |= SUMMER_TIME_IN_EFFECT;
    saveSettings();
}

void writeClockDate(uint8_t weekday, uint8_t day, uint8_t month, uint8_t year) {
    writeClock(CLOCK_WEEKDAY, weekday);
    writeClock(CLOCK_DAY, binToBcd(day) & 0x3F);
    writeClock(CLOCK_MONTH, binToBcd(month) & 0x3F);
    writeClock(CLOCK_YEAR, binToBcd(year));
}

void readClockDate(uint8_t& day, uint8_t& month, uint8_t& year) {
    day = bcdToBin(readClock(CLOCK_DAY) & 0x3F);
    month = bcdToBin(readClock(CLOCK_MONTH) & 0x3F);
    year = bcdToBin(readClock(CLOCK_YEAR));
}

uint16_t packedClockDate() {
    const uint8_t day = bcdToBin(readClock(CLOCK_DAY) & 0x3F);
    const uint8_t month = bcdToBin(readClock(CLOCK_MONTH) & 0x1F);
    const uint8_t year = bcdToBin(readClock(CLOCK_YEAR));
    return static_cast<uint16_t>(day + month * 32 + year * 512);
}
