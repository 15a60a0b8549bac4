// The fault plan and what each fault does to a reply's bytes.
#include "faults.h"

namespace sim {

std::string describe(ReplyFault fault) {
    switch (fault) {
    case ReplyFault::None: return "none";
    case ReplyFault::Lost: return "reply lost";
    case ReplyFault::Short: return "short reply";
    case ReplyFault::Overlong: return "overlong reply";
    case ReplyFault::Corrupt: return "corrupt reply";
    case ReplyFault::Unflagged: return "unflagged reply";
    case ReplyFault::Late: return "late reply";
    case ReplyFault::EndOfRemote: return "end of remote maintenance";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

// None is never queued, and a count of 0 adds nothing. Entries go after those already planned.
void FaultPlan::add(ReplyFault fault, unsigned count) {
    if (fault == ReplyFault::None) return;
    for (unsigned i = 0; i < count; ++i) planned_.push_back(fault);
}

ReplyFault FaultPlan::takeNext() {
    if (planned_.empty()) return ReplyFault::None;
    const ReplyFault fault = planned_.front();
    planned_.pop_front();
    return fault;
}

Bytes spoil(const Frame& reply, ReplyFault fault) {
    // Works on a copy, so the reply frame itself is unchanged.
    Bytes bytes(reply.begin(), reply.end());
    switch (fault) {
    case ReplyFault::Lost:
        bytes.clear();
        break;
    case ReplyFault::Short:
        // Drops the check byte and keeps the first four bytes.
        bytes.resize(4);
        break;
    case ReplyFault::Overlong:
        bytes.push_back(0x00);
        break;
    case ReplyFault::Corrupt:
        // Flipping the low bit of the check byte makes hasValidCheck fail, while the data bytes
        // stay intact.
        bytes[4] ^= 0x01;
        break;
    case ReplyFault::Unflagged: {
        // Clears bit 2 of byte 0 and rebuilds the frame, so the check byte matches the altered
        // bytes.
        const Frame f = makeFrame(static_cast<uint8_t>(reply[0] & ~0x04), reply[1], reply[2], reply[3]);
        bytes.assign(f.begin(), f.end());
        break;
    }
    case ReplyFault::EndOfRemote: {
        const Frame f = makeFrame(0x55, 0x55, 0x00, 0x00);
        bytes.assign(f.begin(), f.end());
        break;
    }
    case ReplyFault::None:
    // These bytes go out unchanged.
    case ReplyFault::Late:
        break;
    }
    return bytes;
}

}  // namespace sim
