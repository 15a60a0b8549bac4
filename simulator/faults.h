// Faults the controller's replies can suffer, injected on demand: each entry
// of the plan spoils the next reply the controller sends, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link_framing.h"

namespace sim {

enum class ReplyFault {
    None,
    Lost,         // no reply at all
    Short,        // only the first 4 bytes
    Overlong,     // one byte too many (6 bytes)
    Corrupt,      // a wrong check byte
    Unflagged,    // status bit 2 clear (check byte still right)
    Late,         // arrives after the terminal's 1000 ms deadline
    EndOfRemote,  // 55 55 00 00 4D: remote maintenance ended at the controller
};

std::string describe(ReplyFault fault);

class FaultPlan {
public:
    // The next `count` replies suffer the fault (after those already planned).
    void add(ReplyFault fault, unsigned count = 1);
    void loseReplies(unsigned count) { add(ReplyFault::Lost, count); }
    void clear() { planned_.clear(); }
    size_t pending() const { return planned_.size(); }
    // The fault for the reply about to go out; None when nothing is planned.
    ReplyFault takeNext();

private:
    std::deque<ReplyFault> planned_;
};

// The bytes that go on the line for a reply under a fault (empty for Lost).
// Late changes only the timing, not the bytes.
Bytes spoil(const Frame& reply, ReplyFault fault);

}  // namespace sim
