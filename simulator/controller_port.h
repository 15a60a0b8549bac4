// The controller's serial port. On a cable the controller believes it sits
// behind a modem: it waits to be rung ("RING"), answers "ATA", and goes into
// data mode on "CONNECT". Behind a real modem the modem does that dialogue and
// only switches the port into data mode and out again. In data mode the port
// cuts the byte stream into frames and sends the controller's replies after
// the reply delay, spoiled by whatever fault is planned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller.h"
#include "events.h"
#include "faults.h"
#include "link_framing.h"
#include "timing.h"

namespace sim {

struct PortTiming {
    uint64_t replyDelayMs = 5;     // from the request's 5th byte to the reply
    uint64_t ataDelayMs = 200;     // from "RING" to the controller's "ATA"
    uint64_t lateReplyMs = 1500;   // a late reply comes this long after the request
};

// What the controller says when it is rung on a cable.
inline constexpr const char* CONTROLLER_ANSWER = "ATA\r";

class ControllerPort {
public:
    enum class State {
        Offline,       // not connected: waits to be rung (cable) or ignores everything
        Answering,     // rung; "ATA" goes out after the ATA delay
        AwaitConnect,  // "ATA" sent; waits for "CONNECT ...\n"
        Data,          // packets
    };

    using Send = std::function<void(uint64_t time, const Bytes& bytes)>;

    ControllerPort(Controller& controller, FaultPlan& faults, bool cableHandshake, const PortTiming& timing = {});

    void receive(uint8_t byte, uint64_t now);
    // The time of the earliest scheduled output; NEVER when none.
    uint64_t nextDue() const;
    // Sends the earliest scheduled output (its time has come).
    void fireNext(const Send& send);

    // Behind a modem: the modem connected or hung up. On a cable, goOffline is
    // the controller dropping its end: it answers nothing until rung again.
    void enterDataMode(uint64_t now);
    void goOffline(uint64_t now);

    State state() const { return state_; }
    // What the controller says when it is rung (CONTROLLER_ANSWER); a test
    // can make it say less, as a controller whose line is waking up might.
    void setCableAnswer(const std::string& answer) { answer_ = answer; }
    PortTiming& timing() { return timing_; }
    // Frames ignored for a wrong check byte.
    unsigned badFrames() const { return badFrames_; }
    const FrameReceiver& framing() const { return framer_; }
    void setEventSink(EventSink sink) { events_ = std::move(sink); }

private:
    struct Pending {
        uint64_t due;
        Bytes bytes;
        bool isAnswer;  // the "ATA" of the cable handshake
    };

    void schedule(uint64_t due, Bytes bytes, bool isAnswer);
    void rung(uint64_t now);
    void dataByte(uint8_t byte, uint64_t now);
    void emit(uint64_t now, EventKind kind, const std::string& text);

    Controller& controller_;
    FaultPlan& faults_;
    bool cable_;
    PortTiming timing_;
    State state_ = State::Offline;
    FrameReceiver framer_;
    std::string tail_;  // the last bytes heard, for "RING" and "CONNECT"
    std::string answer_ = CONTROLLER_ANSWER;
    bool sawConnect_ = false;
    std::vector<Pending> pending_;  // in order of time
    unsigned badFrames_ = 0;
    EventSink events_;
};

}  // namespace sim
