// Wires the simulated equipment to a virtual serial port.
#pragma once

#include "equipment.h"
#include "platform/virtual/virtual_platform.h"

namespace test {

// Forwards each call of the virtual serial port to the referenced equipment with the same time
// stamp, unchanged. It holds only a reference, so the equipment must outlive the peer.
class SimPeer : public virt::SerialPeer {
public:
    explicit SimPeer(sim::Equipment& equipment) : equipment_(equipment) {}

    void receive(const uint8_t* data, size_t count, uint64_t now) override { equipment_.receive(data, count, now); }
    size_t transmit(uint8_t* buffer, size_t max, uint64_t now) override {
        return equipment_.transmit(buffer, max, now);
    }
    uint64_t nextEvent(uint64_t now) override { return equipment_.nextEvent(now); }
    uint32_t lines(uint64_t now) override { return equipment_.lines(now); }

private:
    sim::Equipment& equipment_;
};

// nextEvent's result passes through unchanged, so both sides must use one value for "no event
// pending"; the build stops here if they differ.
static_assert(sim::NEVER == virt::NEVER, "both sides mean the same by 'never'");

}  // namespace test
