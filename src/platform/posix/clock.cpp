// Time: the wrapping millisecond clock, sleeping and the PC's local time.
#include "platform/platform.h"

#include <cerrno>
#include <ctime>

namespace {

uint64_t monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

// Counted from the program's start rather than from boot: the clock wraps
// after 49.7 days, and on a machine that has been up that long a wrap could
// otherwise fall into any run, in the middle of a time-out.
uint32_t timeMs() {
    static const uint64_t start = monotonicMs();
    return static_cast<uint32_t>(monotonicMs() - start);
}

void sleepMs(uint32_t ms) {
    flushScreen();
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        // A resize, perhaps: the picture is redrawn while we wait on.
        flushScreen();
    }
}

LocalDateTime localNow() {
    time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    return t;
}
