// The controller's battery-backed clock chip: time and date in packed BCD at
// addresses 0 to 6 that run on the clock the simulator is given, and plain
// memory above them (the controller keeps its display settings, backwash days
// and filter programs there).
#pragma once

#include <array>
#include <cstdint>

namespace sim {

uint8_t toBcd(int value);  // 0..99
int fromBcd(uint8_t bcd);

enum ClockAddress : uint8_t {
    CLOCK_SECONDS = 0,
    CLOCK_MINUTES = 1,
    CLOCK_HOURS = 2,
    CLOCK_WEEKDAY = 3,  // 1 Monday .. 7 Sunday, a plain number; 0 = not set
    CLOCK_DAY = 4,
    CLOCK_MONTH = 5,
    CLOCK_YEAR = 6,     // two digits
};

// A moment as plain numbers.
struct ClockTime {
    int year = 5;  // 2005
    int month = 6;
    int day = 15;
    int weekday = 3;  // Wednesday
    int hour = 10;
    int minute = 0;
    int second = 0;
};

class ClockChip {
public:
    static constexpr int SIZE = 64;  // addresses 0..63; 8..63 are memory

    explicit ClockChip(const ClockTime& start = {}, uint64_t now = 0);

    // Addresses outside the chip read as 0 and ignore writes.
    uint8_t read(uint8_t address, uint64_t now);
    void write(uint8_t address, uint8_t value, uint64_t now);

    ClockTime time(uint64_t now);
    void setTime(const ClockTime& t, uint64_t now);

private:
    void advance(uint64_t now);
    void addSeconds(uint64_t seconds);

    std::array<uint8_t, SIZE> bytes_{};
    uint64_t nextTick_ = 0;  // when the seconds next move on
};

}  // namespace sim
