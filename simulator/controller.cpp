// Registers, the command register, text blocks and the answers to requests.
#include "controller.h"

#include <cstdio>

namespace sim {

namespace {

// A setting that a command code writes: the argument (already shifted to the
// field's place within its byte) lands in the field's bits of the register.
struct CommandField {
    uint8_t code;
    uint8_t reg;
    uint16_t mask;  // the field's bits within the register
    uint8_t shift;  // 0: a field of the low byte, 8: of the high byte
};

constexpr CommandField COMMAND_FIELDS[] = {
    {0x00, 3, 0x0003, 0},   {0x01, 3, 0x000C, 0},   {0x02, 3, 0x0030, 0},   {0x03, 3, 0x0040, 0},
    {0x04, 4, 0x0003, 0},   {0x05, 4, 0x000C, 0},   {0x06, 4, 0x0030, 0},   {0x07, 4, 0x00C0, 0},
    {0x08, 4, 0x8000, 8},   {0x09, 5, 0x0003, 0},   {0x0A, 5, 0x0004, 0},   {0x0B, 5, 0x0008, 0},
    {0x0C, 5, 0x0030, 0},   {0x0D, 5, 0x0040, 0},   {0x0E, 5, 0x0080, 0},   {0x0F, 6, 0x0400, 8},
    {0x20, 6, 0x0040, 0},   {0x21, 6, 0x3000, 8},   {0x24, 6, 0x4000, 8},   {0x25, 6, 0x8000, 8},
    {0x26, 32, 0x0020, 0},  {0x27, 32, 0x0008, 0},  {0x28, 32, 0x0010, 0},  {0x29, 32, 0x00C0, 0},
    {0x2D, 164, 0x0001, 0}, {0x2E, 164, 0x0006, 0}, {0x2F, 167, 0x0F00, 8}, {0x30, 167, 0x3000, 8},
    {0x32, 167, 0x00FF, 0}, {0x33, 164, 0x0008, 0}, {0x34, 164, 0x0010, 0}, {0x36, 139, 0xFF00, 8},
    {0x37, 139, 0x00FF, 0}, {0x38, 165, 0xFF00, 8}, {0x39, 167, 0x8000, 8}, {0x3B, 6, 0x0C00, 8},
};

enum ActionCode : uint8_t {
    CMD_RESET_MOTOR_PROTECTION = 0x12,
    CMD_STOP_DRAINING = 0x15,
    CMD_START_DRAINING = 0x18,
    CMD_FILLING = 0x1B,
    CMD_SWITCH_ON_TEST = 0x1F,
    CMD_IDENTIFY = 0x2B,
    CMD_REDRAW = 0x2A,
    CMD_RESET_ELECTRODE_FAULT = 0x31,
    CMD_RESET_UNI_INPUT_ALARM = 0x35,
    CMD_RESET_FILL_TIME_ERROR = 0x3A,
    CMD_UNIVERSAL_OUTPUT = 0x3C,
};

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
    return buf;
}

// A pool that has been running for a while: modes Auto, filter on its
// programs, valve answering with a valid position, no alarms.
void loadDefaultPool(std::array<uint16_t, 256>& r) {
    r[REG_COLLECTOR_TEMP] = 420;  // tenths of a degree
    r[REG_BATH_TEMP] = 265;
    r[REG_INPUTS_STATUS] = 0xC000;  // valve answers, position valid
    r[REG_MODES] = 0x0000;          // everything Auto
    r[REG_DEPENDENCIES] = 0x0011;   // filter on for heating and for solar
    r[REG_STATES] = 0x2022;         // backwash waiting, heating and solar "Bad"
    r[8] = 20;    // solar cooling difference
    r[9] = 60;    // solar switch-on difference
    r[10] = 300;  // solar heats the pool up to
    r[11] = 260;  // heater set point
    r[12] = 320;  // cool the pool above
    r[13] = 30;   // heater frost protection
    r[14] = 100;  // pool alarm below
    r[15] = 380;  // pool alarm above
    r[16] = static_cast<uint16_t>(-50);   // collector frost protection
    r[17] = 900;                          // collector overheat protection
    r[18] = static_cast<uint16_t>(-100);  // collector alarm below
    r[19] = 1200;                         // collector alarm above
    r[20] = 20;
    r[21] = 10;
    r[22] = 10;
    r[REG_MOTOR_THRESHOLD] = 0x2400;
    r[26] = 1000;    // filter minutes since the last backwash
    r[27] = 0x1E03;  // rinse 30 s, backwash 3 min
    r[28] = 0x0018;  // backwash every 24 filter hours
    r[29] = 0x3C1E;  // switch-on tests: 30 s every 60 min
    r[30] = 0x3C1E;
    r[33] = 0x0A0A;
    r[REG_DEVICE_TEMP] = 385;
    r[41] = 0x0505;  // fan 5 min, drain 5 min
    // Statistics: 32-bit minute counters, low word first.
    r[0x80] = 0xE240; r[0x81] = 0x0001;  // filter 123456 min
    r[0x82] = 0x3039; r[0x83] = 0x0000;  // heater 12345 min
    r[0x84] = 0x5B25; r[0x85] = 0x0000;  // solar 23333 min
    r[0x86] = 0x6000; r[0x87] = 0x0001;  // solar energy counter
    r[0x88] = 0x4C4B; r[0x89] = 0x0003;  // device 216139 min
    r[0x8A] = 452;                       // highest device temperature
    r[0x8B] = 0x0082;                    // dosing delay off, motor threshold 130 %
    r[0x8C] = 42;                        // backwashes
    r[0x8D] = 1;                         // backwash errors
    r[0x8E] = 2;                         // motor-protection trips
    r[0x8F] = 250;                       // collector flow 2.50 m3/h
    r[REG_STATS_DATE] = 0x0ACF;          // 15.06.05
    r[0xA2] = 0x0960; r[0xA3] = 0x0000;  // fill time 2400 min
    r[REG_LEVEL] = 0x0703;               // auto refill, one electrode type; electrodes 1-3 wet
    r[0xA6] = 0x0A3C;                    // max fill 60 min, forced run 10 min
    r[REG_LEVEL_SETTINGS] = 0x0500;      // sensitivity neutral
}

// Filter programs P1 daily 08:00-12:00 and P2 daily 14:00-20:00, the others
// off; backwash Mondays at 06:30; German, automatic summer time.
void loadDefaultClockMemory(ClockChip& clock, uint64_t now) {
    const uint8_t memory[][2] = {
        {8, 100}, {9, 0x01}, {10, 6}, {11, 30}, {13, 0x01},
        {14, 0x7F}, {15, 8}, {16, 0}, {17, 12}, {18, 0},
        {19, 0x7F}, {20, 14}, {21, 0}, {22, 20}, {23, 0},
    };
    for (int r = 2; r < 9; ++r) clock.write(static_cast<uint8_t>(14 + 5 * r), 0x80, now);
    for (const auto& [address, value] : memory) clock.write(address, value, now);
}

}  // namespace

TextBlockLayout layoutOf(TextBlock block) {
    switch (block) {
    case TextBlock::DeviceName: return {0x9E, 4};
    case TextBlock::AreaCode: return {0x92, 6};
    case TextBlock::PhoneNumber: return {0x98, 6};
    }
    return {0x9E, 4};
}

Controller::Controller(const ControllerConfig& config, uint64_t now)
    : clock_(config.clock, now),
      model_(config.model & 7),
      firmware_(config.firmware & 0x1F),
      present_(config.present),
      lively_(config.lively),
      start_(now) {
    loadDefaultPool(registers_);
    loadDefaultClockMemory(clock_, now);
    setPin(config.pin);
    setText(TextBlock::DeviceName, config.name);
    setText(TextBlock::AreaCode, "089");
    setText(TextBlock::PhoneNumber, "1234567");
    update(now);
}

Frame Controller::reply(uint8_t high, uint8_t low) const {
    if (firmware_ > 14) return makeFrame(0xAE, 0xAE, high, low);
    return makeFrame(0x04, 0x00, high, low);
}

uint8_t Controller::identification() const {
    // Bit 7 is also the model's top bit, so an absent controller reads as one
    // of the models below 4, which the terminal takes for "nothing attached".
    const auto byte = static_cast<uint8_t>((model_ & 7) << 5 | (firmware_ & 0x1F));
    return present_ ? static_cast<uint8_t>(byte | 0x80) : static_cast<uint8_t>(byte & 0x7F);
}

std::optional<Frame> Controller::answer(const Frame& request, uint64_t now) {
    update(now);
    const uint8_t address = request[1];
    const uint16_t value = static_cast<uint16_t>(request[2] << 8 | request[3]);
    std::optional<Frame> result;
    switch (request[0]) {
    case READ_REGISTER:
        result = reply(static_cast<uint8_t>(registers_[address] >> 8), static_cast<uint8_t>(registers_[address]));
        break;
    case READ_CLOCK:
        result = reply(0, clock_.read(address, now));
        break;
    case WRITE_REGISTER:
        if (address == REG_COMMAND) {
            command(value, now);
            if (request[2] == CMD_IDENTIFY) result = reply(0, identification());
            else result = reply(request[2], request[3]);
        } else {
            writeRegister(address, value, now);
            result = reply(request[2], request[3]);
        }
        break;
    case WRITE_CLOCK:
        clock_.write(address, request[3], now);
        emit(now, EventKind::Write, "clock " + std::to_string(address) + " := " + hex2(request[3]));
        result = reply(0, request[3]);
        break;
    default:
        return std::nullopt;  // not a request this controller knows
    }
    requests_.push_back({now, request});
    return result;
}

void Controller::setRegister(uint8_t r, uint16_t value) {
    registers_[r] = value;
    pinned_.set(r);
}

void Controller::writeRegister(uint8_t r, uint16_t value, uint64_t now) {
    registers_[r] = value;
    // A new remaining time while draining or filling restarts the count.
    if (r == REG_REMAINING && countdown_ != Countdown::None) {
        countdownFrom_ = value;
        countdownStart_ = now;
    }
    emit(now, EventKind::Write, "register " + hex2(r) + " := " + hex4(value));
}

void Controller::command(uint16_t value, uint64_t now) {
    update(now);
    commands_.push_back(value);
    const uint8_t code = static_cast<uint8_t>(value >> 8);
    const uint8_t argument = static_cast<uint8_t>(value);
    if (code != CMD_REDRAW) emit(now, EventKind::Command, "command " + hex2(code) + " argument " + hex2(argument));

    for (const CommandField& field : COMMAND_FIELDS) {
        if (field.code != code) continue;
        uint16_t& r = registers_[field.reg];
        r = static_cast<uint16_t>((r & ~field.mask) | ((argument << field.shift) & field.mask));
        return;
    }
    switch (code) {
    case CMD_SWITCH_ON_TEST: {
        // Argument: which of the six switch-on test bits, plus 0x40 to set them.
        const uint16_t bits = argument & 0x3F;
        uint16_t& r = registers_[REG_OPTIONS];
        r = static_cast<uint16_t>((argument & 0x40) ? (r | bits) : (r & ~bits));
        break;
    }
    case CMD_UNIVERSAL_OUTPUT: {
        // The terminal sends 0 or 1 here, not the shifted bit; any non-zero
        // argument switches the output on so that either form works.
        uint16_t& r = registers_[REG_OPTIONS];
        r = static_cast<uint16_t>(argument ? (r | 0x0800) : (r & ~0x0800));
        break;
    }
    case CMD_RESET_MOTOR_PROTECTION:
        registers_[REG_INPUTS_STATUS] &= static_cast<uint16_t>(~0x3000);
        break;
    case CMD_START_DRAINING:
        startCountdown(Countdown::Drain, now);
        break;
    case CMD_STOP_DRAINING:
        if (countdown_ == Countdown::Drain) stopCountdown();
        break;
    case CMD_FILLING:
        if (argument) startCountdown(Countdown::Fill, now);
        else if (countdown_ == Countdown::Fill) stopCountdown();
        break;
    case CMD_RESET_ELECTRODE_FAULT:
        registers_[REG_LEVEL] &= static_cast<uint16_t>(~0x1000);
        break;
    case CMD_RESET_UNI_INPUT_ALARM:
        registers_[REG_LEVEL_SETTINGS] &= static_cast<uint16_t>(~0x4000);
        break;
    case CMD_RESET_FILL_TIME_ERROR:
        registers_[REG_LEVEL] &= static_cast<uint16_t>(~0x4020);  // fill-time error, fill error
        break;
    default:
        break;  // redraw, identification and unknown codes change nothing
    }
}

void Controller::startCountdown(Countdown kind, uint64_t now) {
    countdown_ = kind;
    countdownStart_ = now;
    countdownFrom_ = registers_[REG_REMAINING];
    if (kind == Countdown::Fill) registers_[REG_MODES] |= 0x1000;  // refill valve open
    update(now);
}

void Controller::stopCountdown() {
    if (countdown_ == Countdown::Fill) registers_[REG_MODES] &= static_cast<uint16_t>(~0x1000);
    countdown_ = Countdown::None;
    registers_[REG_REMAINING] = 0;
}

void Controller::update(uint64_t now) {
    if (countdown_ != Countdown::None) {
        const uint64_t elapsed = (now - countdownStart_) / 1000;
        const uint16_t remaining = elapsed < countdownFrom_ ? static_cast<uint16_t>(countdownFrom_ - elapsed) : 0;
        registers_[REG_REMAINING] = remaining;
        if (remaining == 0) stopCountdown();
    }
    if (lively_) live(now);
}

std::string Controller::text(TextBlock block) const {
    const TextBlockLayout layout = layoutOf(block);
    std::string result;
    for (int i = 0; i < layout.registers; ++i) {
        const uint16_t v = registers_[layout.firstRegister + i];
        result += static_cast<char>(v & 0xFF);
        result += static_cast<char>(v >> 8);
    }
    return result;
}

void Controller::setText(TextBlock block, const std::string& text) {
    const TextBlockLayout layout = layoutOf(block);
    std::string padded = text.substr(0, static_cast<size_t>(layout.registers) * 2);
    padded.resize(static_cast<size_t>(layout.registers) * 2, ' ');
    for (int i = 0; i < layout.registers; ++i) {
        const auto low = static_cast<uint8_t>(padded[2 * i]);
        const auto high = static_cast<uint8_t>(padded[2 * i + 1]);
        registers_[layout.firstRegister + i] = static_cast<uint16_t>(high << 8 | low);
    }
}

int Controller::pin() const {
    const uint16_t v = registers_[REG_PIN];
    return (v & 0xFF) * 100 + (v >> 8);
}

void Controller::setPin(int pin) {
    if (pin < 0) pin = 0;
    pin %= 10000;
    // Hundreds in the low byte, the last two digits in the high byte.
    registers_[REG_PIN] = static_cast<uint16_t>((pin % 100) << 8 | pin / 100);
}

void Controller::emit(uint64_t now, EventKind kind, const std::string& text) {
    if (events_) events_(Event{now, kind, text});
}

}  // namespace sim
