// The controller's side of the LinkPacket protocol: the 5-byte frame with its
// check byte, the request builders, and the receiver that cuts a byte stream
// into frames and re-aligns itself on the 16-byte sync burst.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Frame = std::array<uint8_t, 5>;
using Bytes = std::vector<uint8_t>;

// Request commands (byte 0 of a request).
enum RequestCommand : uint8_t {
    READ_REGISTER = 0,
    READ_CLOCK = 1,
    WRITE_REGISTER = 2,
    WRITE_CLOCK = 3,
};

// The terminal sends this after every failed exchange; whatever partial frame
// the receiver holds is dropped when the burst is complete. Its 16 bytes are
// all different, which keeps the matcher below trivial.
inline constexpr std::array<uint8_t, 16> SYNC_BURST{0xF2, 0xBD, 0xE2, 0xBC, 0xF4, 0xEE, 0xE4, 0xD7,
                                                    0xF1, 0xB8, 0xE6, 0x0D, 0x3B, 0x8F, 0x4F, 0x1C};

// Byte 0 ^ byte 1 ^ byte 2 ^ byte 3 ^ 0x4D.
uint8_t checkByte(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
bool hasValidCheck(const Frame& frame);
// A frame of the four bytes with the right check byte appended.
Frame makeFrame(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

// Requests as the terminal builds them (the fillers 0x99 0x66 where no data).
Frame readRegisterRequest(uint8_t reg);
Frame writeRegisterRequest(uint8_t reg, uint16_t value);
Frame readClockRequest(uint8_t address);
Frame writeClockRequest(uint8_t address, uint8_t value);

class FrameReceiver {
public:
    // Takes one byte; returns the frame that this byte completes, if any. The
    // last byte of a sync burst returns nothing and starts a fresh frame.
    std::optional<Frame> push(uint8_t byte);
    // Drops the partial frame (leaving data mode, for instance).
    void reset();
    // Bytes waiting in the partial frame.
    size_t pending() const { return fill_; }
    // Complete sync bursts seen since construction.
    unsigned burstsSeen() const { return bursts_; }

private:
    Frame frame_{};
    size_t fill_ = 0;
    size_t burstMatched_ = 0;
    unsigned bursts_ = 0;
};

}  // namespace sim
