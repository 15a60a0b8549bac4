// Time on the real clock: milliseconds and the PC's local date.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Clock, SleepLastsAtLeastItsTime) {
    uint32_t before = timeMs();
    sleepMs(30);
    EXPECT_GE(timeMs() - before, 30u);
}

TEST(Clock, LocalDateIsConsistent) {
    LocalDateTime now = localNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23 && now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    std::chrono::year_month_day date{std::chrono::year{now.year}, std::chrono::month{static_cast<unsigned>(now.month)},
                                     std::chrono::day{static_cast<unsigned>(now.day)}};
    ASSERT_TRUE(date.ok());
    // The controller counts Monday 1 to Sunday 7, as ISO does.
    EXPECT_EQ(now.weekday, static_cast<int>(std::chrono::weekday{std::chrono::sys_days{date}}.iso_encoding()));
}

}  // namespace
