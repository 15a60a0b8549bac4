// Things worth telling a person watching the simulator: the link coming up or
// going down, commands the controller received, injected faults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sim {

enum class EventKind {
    Link,     // handshake, connect, hang-up, rings, modem answers
    Command,  // a write to the command register
    Write,    // a write to another register or to the clock chip
    Fault,    // an injected fault took effect
};

struct Event {
    uint64_t time;
    EventKind kind;
    std::string text;
};

using EventSink = std::function<void(const Event&)>;

}  // namespace sim
