// The living pool: what changes on its own while nobody touches the
// controller. Temperatures drift slowly, the filter pump follows its mode and
// its programs, the motor current follows the pump. Registers a test has set
// directly are left alone.
#include "controller.h"

namespace sim {

namespace {

// A triangle wave between -amplitude and +amplitude, deterministic in time.
int drift(uint64_t seconds, uint64_t period, int amplitude) {
    const uint64_t p = seconds % period;
    const uint64_t x = p < period / 2 ? p : period - p;  // 0 .. period/2
    return static_cast<int>(-amplitude + static_cast<int64_t>(4 * amplitude) * static_cast<int64_t>(x) /
                                             static_cast<int64_t>(period));
}

enum FilterState : uint16_t {
    FILTER_WAITING_FOR_PROGRAM = 0,
    FILTER_OFF = 1,
    FILTER_MANUAL = 2,
    FILTER_DRAINING = 8,
    FILTER_BY_PROGRAM = 14,
};

}  // namespace

void Controller::put(uint8_t r, uint16_t value) {
    if (!pinned_.test(r)) registers_[r] = value;
}

bool Controller::filterProgramActive(uint64_t now) {
    const ClockTime t = clock_.time(now);
    if (t.weekday < 1 || t.weekday > 7) return false;
    const int dayBit = 1 << (t.weekday - 1);
    const int minute = t.hour * 60 + t.minute;
    for (int r = 0; r < 9; ++r) {
        const auto base = static_cast<uint8_t>(14 + 5 * r);
        const uint8_t days = clock_.read(base, now);
        if ((days & 0x80) || !(days & dayBit)) continue;
        const int start = clock_.read(base + 1, now) * 60 + clock_.read(base + 2, now);
        const int end = clock_.read(base + 3, now) * 60 + clock_.read(base + 4, now);  // minute 60 = end of day
        if (start <= minute && minute < end) return true;
    }
    return false;
}

void Controller::live(uint64_t now) {
    const uint64_t seconds = (now - start_) / 1000;
    put(REG_BATH_TEMP, static_cast<uint16_t>(265 + drift(seconds, 900, 4)));
    put(REG_COLLECTOR_TEMP, static_cast<uint16_t>(420 + drift(seconds, 600, 60)));
    put(REG_DEVICE_TEMP, static_cast<uint16_t>(385 + drift(seconds, 1200, 10)));

    const uint16_t modes = registers_[REG_MODES];
    bool running = false;
    uint16_t state = FILTER_OFF;
    if (modes & 0x8000) {
        state = FILTER_OFF;  // the whole controller is switched off
    } else if (countdown_ == Countdown::Drain) {
        running = true;
        state = FILTER_DRAINING;
    } else {
        switch (modes & 0x03) {
        case 1: state = FILTER_OFF; break;
        case 2: running = true; state = FILTER_MANUAL; break;
        default:
            running = filterProgramActive(now);
            state = running ? FILTER_BY_PROGRAM : FILTER_WAITING_FOR_PROGRAM;
            break;
        }
    }
    put(REG_MODES, static_cast<uint16_t>((modes & ~0x0100) | (running ? 0x0100 : 0)));
    put(REG_STATES, static_cast<uint16_t>((registers_[REG_STATES] & ~0x0F00) | state << 8));
    put(REG_MOTOR_CURRENT, running ? static_cast<uint16_t>(0x1800 + drift(seconds, 60, 0x40)) : 0);
}

}  // namespace sim
