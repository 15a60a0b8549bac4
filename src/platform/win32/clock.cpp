// Time on Windows: the wrapping millisecond clock, sleeping and the PC's
// local time. The system timer is asked for 1 ms resolution, as the
// program's short waits (a 50 ms key poll, the guard times) assume.
#include "platform/platform.h"

#include <windows.h>

#include <mmsystem.h>

namespace {

uint64_t counterMs() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        ::timeBeginPeriod(1);
        return f.QuadPart;
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency);
}

}  // namespace

// Counted from the program's start: the clock wraps after 49.7 days, and a
// wrap should not fall into a time-out of an ordinary run.
uint32_t timeMs() {
    static const uint64_t start = counterMs();
    return static_cast<uint32_t>(counterMs() - start);
}

void sleepMs(uint32_t ms) {
    flushScreen();
    timeMs();  // the timer resolution is set before the first sleep
    ::Sleep(ms);
}

LocalDateTime localNow() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    LocalDateTime t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    t.weekday = local.wDayOfWeek == 0 ? 7 : local.wDayOfWeek;
    return t;
}
