// The pool controller as the terminal sees it: 256 16-bit registers, the
// command register (register 0) that changes one setting or starts an action,
// the clock chip, the three register-held texts, and the answer to each
// well-formed request. It also keeps a default pool alive: temperatures drift,
// the filter pump follows its programs, draining and filling count down.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock_chip.h"
#include "events.h"
#include "link_framing.h"

namespace sim {

// Registers with a meaning the simulator itself acts on.
enum Register : uint8_t {
    REG_COMMAND = 0,          // written: command register; read: collector temperature
    REG_COLLECTOR_TEMP = 0,
    REG_BATH_TEMP = 1,
    REG_MOTOR_CURRENT = 2,
    REG_INPUTS_STATUS = 3,    // high byte: relay fault, motor protection, valve flags
    REG_MODES = 4,
    REG_DEPENDENCIES = 5,
    REG_OPTIONS = 6,
    REG_STATES = 7,
    REG_MOTOR_THRESHOLD = 25,
    REG_PROTECTION = 32,
    REG_SENSOR_STATUS = 37,
    REG_REMAINING = 38,       // drain or fill time remaining, seconds
    REG_DEVICE_TEMP = 40,
    REG_PIN = 0x90,
    REG_STATS_DATE = 0x91,
    REG_LEVEL = 0xA4,
    REG_UNI_OUTPUT = 0xA5,
    REG_LEVEL_SETTINGS = 0xA7,
};

// Model numbers as the identification reports them.
enum Model : int { MODEL_VELMORA = 4, MODEL_KRT04VEL = 5, MODEL_KRT03VEL = 6 };

enum class TextBlock { DeviceName, AreaCode, PhoneNumber };
struct TextBlockLayout {
    uint8_t firstRegister;
    int registers;  // two characters each, the first in the low byte
};
TextBlockLayout layoutOf(TextBlock block);

struct ControllerConfig {
    int model = MODEL_VELMORA;  // 4, 5 or 6 (any 0..7 is sent as it is)
    int firmware = 20;          // 0..31; 14 and below answer in the old reply form
    std::string name = "TESTBAD";  // device name, up to 8 characters the name editor can make
    int pin = 1234;             // 0..9999, kept in register 0x90
    bool present = true;        // bit 7 of the identification byte
    ClockTime clock{};          // the clock chip's time at construction
    bool lively = true;         // drifting temperatures, filter on its programs
};

// A request the controller answered (or, for unknown commands, did not).
struct Request {
    uint64_t time;
    Frame frame;
};

class Controller {
public:
    explicit Controller(const ControllerConfig& config = {}, uint64_t now = 0);

    // The reply to a request with a valid check byte, in the reply form of
    // the firmware; nothing for a command byte other than 0..3.
    std::optional<Frame> answer(const Frame& request, uint64_t now);
    // The reply form: 04 00 up to firmware 14 (and 0), AE AE from 15 on.
    Frame reply(uint8_t high, uint8_t low) const;
    // The identification byte: model << 5 | firmware, bit 7 forced on when
    // present and off when not.
    uint8_t identification() const;

    // Brings the living pool and the drain/fill countdown up to now.
    void update(uint64_t now);

    // Direct access for tests and the program. setRegister also pins the
    // register: the living pool no longer changes it.
    uint16_t reg(uint8_t r) const { return registers_[r]; }
    void setRegister(uint8_t r, uint16_t value);
    // Applies one command-register write as if it came over the line.
    void command(uint16_t value, uint64_t now);
    uint8_t clockByte(uint8_t address, uint64_t now) { return clock_.read(address, now); }
    void setClockByte(uint8_t address, uint8_t value, uint64_t now) { clock_.write(address, value, now); }
    ClockChip& clock() { return clock_; }

    std::string text(TextBlock block) const;
    void setText(TextBlock block, const std::string& text);

    // Settings.
    int model() const { return model_; }
    int firmware() const { return firmware_; }
    int pin() const;
    bool present() const { return present_; }
    void setModel(int model) { model_ = model & 7; }
    void setFirmware(int firmware) { firmware_ = firmware & 0x1F; }
    void setPin(int pin);
    void setName(const std::string& name) { setText(TextBlock::DeviceName, name); }
    // An identification byte without bit 7: "no controller attached".
    void setPresent(bool present) { present_ = present; }
    void setLively(bool lively) { lively_ = lively; }

    bool draining() const { return countdown_ == Countdown::Drain; }
    bool filling() const { return countdown_ == Countdown::Fill; }

    // Every request answered, oldest first.
    const std::vector<Request>& requests() const { return requests_; }
    // Values written to the command register, oldest first.
    const std::vector<uint16_t>& commands() const { return commands_; }

    void setEventSink(EventSink sink) { events_ = std::move(sink); }

private:
    enum class Countdown { None, Drain, Fill };

    void writeRegister(uint8_t r, uint16_t value, uint64_t now);
    void startCountdown(Countdown kind, uint64_t now);
    void stopCountdown();
    void live(uint64_t now);
    bool filterProgramActive(uint64_t now);
    void put(uint8_t r, uint16_t value);  // a living-pool change, unless pinned
    void emit(uint64_t now, EventKind kind, const std::string& text);

    std::array<uint16_t, 256> registers_{};
    std::bitset<256> pinned_;
    ClockChip clock_;
    int model_;
    int firmware_;
    bool present_;
    bool lively_;
    uint64_t start_;
    Countdown countdown_ = Countdown::None;
    uint64_t countdownStart_ = 0;
    uint16_t countdownFrom_ = 0;
    std::vector<Request> requests_;
    std::vector<uint16_t> commands_;
    EventSink events_;
};

}  // namespace sim
