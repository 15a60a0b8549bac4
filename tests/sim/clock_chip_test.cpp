// The clock chip: BCD time that runs on the time passed in, with the carries
// of minutes, hours, weekdays, months and years; memory above it.
#include <gtest/gtest.h>

#include <array>

#include "clock_chip.h"

namespace {

using Bytes7 = std::array<int, 7>;  // seconds .. year as the chip holds them

// Reads addresses 0 to 6 at time now, so the array holds the bytes in the chip's order: seconds,
// minutes, hours, weekday, day, month, year.
Bytes7 timeBytes(sim::ClockChip& chip, uint64_t now) {
    Bytes7 b{};
    for (int a = 0; a < 7; ++a) b[a] = chip.read(static_cast<uint8_t>(a), now);
    return b;
}

// start is given year first while expected lists the chip bytes seconds first; every expected
// field but the weekday is BCD.
struct CarryCase {
    const char* name;
    sim::ClockTime start;  // year, month, day, weekday, hour, minute, second
    uint64_t after;        // ms
    Bytes7 expected;       // seconds, minutes, hours, weekday, day, month, year
};

class ClockCarry : public ::testing::TestWithParam<CarryCase> {};

TEST_P(ClockCarry, Advances) {
    const CarryCase& c = GetParam();
    // The chip starts at c.start at time 0, so after is the elapsed time.
    sim::ClockChip chip(c.start, 0);
    EXPECT_EQ(timeBytes(chip, c.after), c.expected);
}

constexpr uint64_t SECOND = 1000, DAY = 86400 * SECOND;

// Worked carries: 10:59:59 plus a second gives hours 0x11; weekday 7 wraps to 1 and year 99 to 00;
// Feb 28 plus a day gives the 29th in year 4 but Mar 1 in year 5; 1462 days from 15 June 2005
// reach 16 June 2009, and 3 + (1462 mod 7 = 6) wraps to weekday 2; weekday 0 stays 0 while the day
// still advances.
INSTANTIATE_TEST_SUITE_P(
    Carries, ClockCarry,
    ::testing::Values(
        CarryCase{"NotYetASecond", {5, 6, 15, 3, 10, 0, 0}, 999, {0x00, 0x00, 0x10, 3, 0x15, 0x06, 0x05}},
        CarryCase{"OneSecond", {5, 6, 15, 3, 10, 0, 0}, SECOND, {0x01, 0x00, 0x10, 3, 0x15, 0x06, 0x05}},
        CarryCase{"MinuteAndHour", {5, 6, 15, 3, 10, 59, 59}, SECOND, {0x00, 0x00, 0x11, 3, 0x15, 0x06, 0x05}},
        CarryCase{"NewYearSundayToMonday", {99, 12, 31, 7, 23, 59, 59}, SECOND, {0x00, 0x00, 0x00, 1, 0x01, 0x01, 0x00}},
        CarryCase{"LeapDay", {4, 2, 28, 6, 12, 0, 0}, DAY, {0x00, 0x00, 0x12, 7, 0x29, 0x02, 0x04}},
        CarryCase{"NoLeapDay", {5, 2, 28, 1, 12, 0, 0}, DAY, {0x00, 0x00, 0x12, 2, 0x01, 0x03, 0x05}},
        CarryCase{"ThirtyDayMonth", {5, 4, 30, 6, 8, 30, 0}, DAY, {0x00, 0x30, 0x08, 7, 0x01, 0x05, 0x05}},
        // 15 June 2009 was a Monday.
        CarryCase{"FourYearsAndADay", {5, 6, 15, 3, 10, 0, 0}, 1462 * DAY, {0x00, 0x00, 0x10, 2, 0x16, 0x06, 0x09}},
        CarryCase{"WeekdayUnsetStaysUnset", {5, 6, 15, 0, 23, 0, 0}, 3600 * SECOND, {0x00, 0x00, 0x00, 0, 0x16, 0x06, 0x05}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockChip, WritingTheSecondsStartsAFreshSecond) {
    sim::ClockChip chip({5, 6, 15, 3, 10, 0, 0}, 0);
    // The write at 1500 starts the second afresh, so the next tick comes at 2500, not at 2000.
    chip.write(sim::CLOCK_SECONDS, 0x00, 1500);  // half way through a second
    EXPECT_EQ(chip.read(sim::CLOCK_SECONDS, 2499), 0x00);
    EXPECT_EQ(chip.read(sim::CLOCK_SECONDS, 2500), 0x01);
}

TEST(ClockChip, WrittenTimeRunsOn) {
    sim::ClockChip chip({5, 6, 15, 3, 10, 0, 0}, 0);
    chip.write(sim::CLOCK_MINUTES, 0x59, 0);
    chip.write(sim::CLOCK_HOURS, 0x23, 0);
    chip.write(sim::CLOCK_SECONDS, 0x59, 0);
    // 23:59:59 written at time 0 carries one second later to 00:00:00 on day 16, with weekday 3
    // becoming 4.
    EXPECT_EQ(timeBytes(chip, 1000), (Bytes7{0x00, 0x00, 0x00, 4, 0x16, 0x06, 0x05}));
}

TEST(ClockChip, MemoryKeepsItsBytesAndOutsideReadsZero) {
    sim::ClockChip chip({}, 0);
    // Addresses 8 up to SIZE keep their bytes across five days; a write to address 200 is dropped
    // and its read gives 0.
    for (int a = 8; a < sim::ClockChip::SIZE; ++a) chip.write(static_cast<uint8_t>(a), static_cast<uint8_t>(a * 3), 0);
    for (int a = 8; a < sim::ClockChip::SIZE; ++a)
        EXPECT_EQ(chip.read(static_cast<uint8_t>(a), 5 * DAY), static_cast<uint8_t>(a * 3)) << a;
    chip.write(200, 0x77, 0);
    EXPECT_EQ(chip.read(200, 0), 0);
}

TEST(ClockChip, NonsenseTimeBytesBecomeSomeValidTime) {
    sim::ClockChip chip({}, 0);
    chip.write(sim::CLOCK_MINUTES, 0x7F, 0);
    chip.write(sim::CLOCK_MONTH, 0x00, 0);
    chip.write(sim::CLOCK_DAY, 0x3F, 0);
    // After a minute runs on from out-of-range minute, month and day bytes, only the ranges are
    // checked, not which valid time results.
    const sim::ClockTime t = chip.time(60 * SECOND);
    EXPECT_LT(t.minute, 60);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
}

}  // namespace
