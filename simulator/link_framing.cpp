// Frame check, request builders and the re-aligning frame receiver.
#include "link_framing.h"

namespace sim {

uint8_t checkByte(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint8_t>(b0 ^ b1 ^ b2 ^ b3 ^ 0x4D);
}

bool hasValidCheck(const Frame& frame) {
    return checkByte(frame[0], frame[1], frame[2], frame[3]) == frame[4];
}

Frame makeFrame(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return Frame{b0, b1, b2, b3, checkByte(b0, b1, b2, b3)};
}

Frame readRegisterRequest(uint8_t reg) { return makeFrame(READ_REGISTER, reg, 0x99, 0x66); }

Frame writeRegisterRequest(uint8_t reg, uint16_t value) {
    return makeFrame(WRITE_REGISTER, reg, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

Frame readClockRequest(uint8_t address) { return makeFrame(READ_CLOCK, address, 0x99, 0x66); }

Frame writeClockRequest(uint8_t address, uint8_t value) {
    return makeFrame(WRITE_CLOCK, address, 0x99, value);
}

std::optional<Frame> FrameReceiver::push(uint8_t byte) {
    // The burst bytes are pairwise different, so a mismatch can only restart
    // the match at the burst's first byte.
    if (byte == SYNC_BURST[burstMatched_]) {
        ++burstMatched_;
    } else {
        burstMatched_ = byte == SYNC_BURST[0] ? 1 : 0;
    }
    if (burstMatched_ == SYNC_BURST.size()) {
        burstMatched_ = 0;
        ++bursts_;
        fill_ = 0;
        return std::nullopt;
    }
    frame_[fill_++] = byte;
    if (fill_ < frame_.size()) return std::nullopt;
    fill_ = 0;
    return frame_;
}

void FrameReceiver::reset() {
    fill_ = 0;
    burstMatched_ = 0;
}

}  // namespace sim
