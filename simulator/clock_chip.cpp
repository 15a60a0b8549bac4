// BCD time keeping of the clock chip. The time is brought forward lazily,
// whenever it is looked at, from the time passed in.
#include "clock_chip.h"

namespace sim {

uint8_t toBcd(int value) {
    value %= 100;
    if (value < 0) value += 100;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

int fromBcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

namespace {

int monthLength(int month, int year) {
    static constexpr int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;
    return LENGTHS[month - 1];
}

}  // namespace

ClockChip::ClockChip(const ClockTime& start, uint64_t now) { setTime(start, now); }

uint8_t ClockChip::read(uint8_t address, uint64_t now) {
    if (address >= SIZE) return 0;
    advance(now);
    return bytes_[address];
}

void ClockChip::write(uint8_t address, uint8_t value, uint64_t now) {
    if (address >= SIZE) return;
    advance(now);
    bytes_[address] = value;
    // Setting the seconds starts a fresh second, as the chip's divider does.
    if (address == CLOCK_SECONDS) nextTick_ = now + 1000;
}

ClockTime ClockChip::time(uint64_t now) {
    advance(now);
    ClockTime t;
    t.second = fromBcd(bytes_[CLOCK_SECONDS] & 0x7F);
    t.minute = fromBcd(bytes_[CLOCK_MINUTES] & 0x7F);
    t.hour = fromBcd(bytes_[CLOCK_HOURS] & 0x3F);
    t.weekday = bytes_[CLOCK_WEEKDAY] & 0x07;
    t.day = fromBcd(bytes_[CLOCK_DAY] & 0x3F);
    t.month = fromBcd(bytes_[CLOCK_MONTH] & 0x1F);
    t.year = fromBcd(bytes_[CLOCK_YEAR]);
    return t;
}

void ClockChip::setTime(const ClockTime& t, uint64_t now) {
    bytes_[CLOCK_SECONDS] = toBcd(t.second);
    bytes_[CLOCK_MINUTES] = toBcd(t.minute);
    bytes_[CLOCK_HOURS] = toBcd(t.hour);
    bytes_[CLOCK_WEEKDAY] = static_cast<uint8_t>(t.weekday);
    bytes_[CLOCK_DAY] = toBcd(t.day);
    bytes_[CLOCK_MONTH] = toBcd(t.month);
    bytes_[CLOCK_YEAR] = toBcd(t.year);
    nextTick_ = now + 1000;
}

void ClockChip::advance(uint64_t now) {
    if (now < nextTick_) return;
    const uint64_t ticks = 1 + (now - nextTick_) / 1000;
    nextTick_ += ticks * 1000;
    addSeconds(ticks);
}

void ClockChip::addSeconds(uint64_t seconds) {
    // Whatever the terminal wrote is taken modulo its range, so a nonsense
    // byte turns into some valid time instead of wedging the clock.
    uint64_t s = static_cast<uint64_t>(fromBcd(bytes_[CLOCK_SECONDS] & 0x7F) % 60) + seconds;
    uint64_t m = static_cast<uint64_t>(fromBcd(bytes_[CLOCK_MINUTES] & 0x7F) % 60) + s / 60;
    uint64_t h = static_cast<uint64_t>(fromBcd(bytes_[CLOCK_HOURS] & 0x3F) % 24) + m / 60;
    uint64_t days = h / 24;
    int weekday = bytes_[CLOCK_WEEKDAY] & 0x07;
    int month = fromBcd(bytes_[CLOCK_MONTH] & 0x1F);
    if (month < 1 || month > 12) month = 1;
    int year = fromBcd(bytes_[CLOCK_YEAR]) % 100;
    int day = fromBcd(bytes_[CLOCK_DAY] & 0x3F);
    if (day < 1 || day > monthLength(month, year)) day = 1;

    // Four years of two-digit years repeat exactly (every fourth is a leap
    // year), so long jumps take whole cycles at once.
    constexpr uint64_t CYCLE = 4 * 365 + 1;
    if (days >= CYCLE) {
        const uint64_t cycles = days / CYCLE;
        days %= CYCLE;
        year = static_cast<int>((static_cast<uint64_t>(year) + 4 * cycles) % 100);
        if (weekday != 0) weekday = static_cast<int>((static_cast<uint64_t>(weekday) - 1 + cycles * CYCLE) % 7) + 1;
    }
    for (; days > 0; --days) {
        if (weekday != 0) weekday = weekday % 7 + 1;
        if (++day > monthLength(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
    }
    bytes_[CLOCK_SECONDS] = toBcd(static_cast<int>(s % 60));
    bytes_[CLOCK_MINUTES] = toBcd(static_cast<int>(m % 60));
    bytes_[CLOCK_HOURS] = toBcd(static_cast<int>(h % 24));
    bytes_[CLOCK_WEEKDAY] = static_cast<uint8_t>(weekday);
    bytes_[CLOCK_DAY] = toBcd(day);
    bytes_[CLOCK_MONTH] = toBcd(month);
    bytes_[CLOCK_YEAR] = toBcd(year);
}

}  // namespace sim
