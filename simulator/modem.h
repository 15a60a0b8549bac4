// The Hayes modem in front of the controller, as far as the terminal uses it:
// command lines ending in CR answered OK or ERROR, dialling with CONNECT,
// BUSY or silence, RING for the controller's calls and ATA to take them, the
// "+++" escape with its guard times, ATH0, and the carrier line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events.h"
#include "link_framing.h"
#include "timing.h"

namespace sim {

enum class DialOutcome {
    Connect,   // "CONNECT ..." after the dial delay
    Busy,      // "BUSY" after the dial delay
    NoAnswer,  // nothing at all
};

struct ModemConfig {
    // Command lines answered "ERROR", compared with the line from its "AT" on
    // (without the line end), ignoring case.
    std::vector<std::string> refused;
    DialOutcome dialOutcome = DialOutcome::Connect;
    uint64_t dialDelayMs = 3000;    // dialling to CONNECT or BUSY
    uint64_t answerDelayMs = 1500;  // ATA to CONNECT
    uint64_t guardMs = 1000;        // silence before and after "+++"
    uint64_t ringIntervalMs = 5000; // between two RINGs of one call
    unsigned maxRings = 10;         // a call not taken by then is given up
    uint64_t ringLineMs = 1000;     // the RING line is on this long per ring
    std::string connectText = "CONNECT 38400";
};

class Modem {
public:
    enum class State {
        Command,        // offline command mode
        Dialing,        // waiting for the far end
        Answering,      // ATA given, waiting for the carrier
        Online,         // data passes through
        OnlineCommand,  // "+++" accepted; connection still up
    };

    using Send = std::function<void(uint64_t time, const Bytes& bytes)>;

    explicit Modem(const ModemConfig& config = {});

    // A byte from the terminal. True when it is data for the far end.
    bool receive(uint8_t byte, uint64_t now);
    // The earliest time something happens by itself; NEVER when nothing.
    uint64_t nextDue() const;
    // Lets everything due by `now` happen, in order, sending what it says.
    void fireDue(uint64_t now, const Send& send);

    // The controller calls: the modem starts ringing. False when the modem is
    // not idle (it is busy with a call or the terminal).
    bool incomingCall(uint64_t now);
    // The line drops: NO CARRIER, back to command mode.
    void dropCarrier(uint64_t now);

    State state() const { return state_; }
    bool carrier() const { return state_ == State::Online || state_ == State::OnlineCommand; }
    bool passesData() const { return state_ == State::Online; }
    bool ringing() const { return ringing_; }
    bool ringLine(uint64_t now) const { return now < ringLineUntil_; }
    uint64_t ringLineUntil() const { return ringLineUntil_; }
    // Idle: offline, not ringing, not dialling or answering.
    bool idle() const { return state_ == State::Command && !ringing_; }
    // The number dialled last, as sent after "ATX3DT".
    const std::string& dialled() const { return dialled_; }
    // Command lines received, in order (without their line end).
    const std::vector<std::string>& commandLines() const { return lines_; }
    ModemConfig& config() { return config_; }
    void setEventSink(EventSink sink) { events_ = std::move(sink); }

private:
    void commandLine(const std::string& line, uint64_t now);
    void say(uint64_t at, const std::string& text);
    void connect(uint64_t at);
    void hangUp(uint64_t at, const char* why);
    void emit(uint64_t now, EventKind kind, const std::string& text);

    ModemConfig config_;
    State state_ = State::Command;
    std::string line_;
    std::vector<std::string> lines_;
    std::string dialled_;
    struct Output {
        uint64_t at;
        std::string text;
    };
    std::vector<Output> output_;     // in order of time
    uint64_t resultDue_ = NEVER;     // dial or answer outcome
    bool answerHasCaller_ = false;
    bool ringing_ = false;
    unsigned rings_ = 0;
    uint64_t nextRing_ = NEVER;
    uint64_t ringLineUntil_ = 0;
    uint64_t lastData_ = 0;          // last byte from the terminal while online
    unsigned pluses_ = 0;
    uint64_t escapeDue_ = NEVER;
    EventSink events_;
};

}  // namespace sim
