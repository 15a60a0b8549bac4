// A scripted controller on a virtual serial port, for the link tests: it
// frames what the program sends into sync bursts and requests, answers each
// request with the next scripted reply or, when none is left, from its own
// registers and clock memory, and keeps a transcript of the wire.
#pragma once

#include "platform/platform.h"
#include "platform/virtual/virtual_platform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

inline const Bytes SYNC_BURST = {0xF2, 0xBD, 0xE2, 0xBC, 0xF4, 0xEE, 0xE4, 0xD7,
                                 0xF1, 0xB8, 0xE6, 0x0D, 0x3B, 0x8F, 0x4F, 0x1C};

// Bytes that reach the program afterMs after the request was written.
struct Piece {
    uint32_t afterMs;
    Bytes bytes;
};
using Reply = std::vector<Piece>;  // empty: the controller stays silent
inline Reply silent() { return {}; }
inline Reply replyWith(Bytes bytes, uint32_t afterMs = 5) { return {{afterMs, std::move(bytes)}}; }

inline uint8_t check(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint8_t>(b0 ^ b1 ^ b2 ^ b3 ^ 0x4D);
}
inline Bytes frame(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return {b0, b1, b2, b3, check(b0, b1, b2, b3)};
}
inline std::string hex(const uint8_t* bytes, size_t count) {
    std::string text;
    char part[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}
inline std::string hex(const Bytes& bytes) { return hex(bytes.data(), bytes.size()); }

class ScriptedPeer : public virt::SerialPeer {
public:
    // Replies to the next requests, in order, before the memory answers.
    std::deque<Reply> replies;
    bool answerFromMemory = true;
    uint8_t firmware = 14;  // above 14 the replies carry AE AE
    uint32_t replyAfterMs = 5;
    std::array<uint16_t, 256> registers{};
    std::array<uint8_t, 256> clock{};
    uint32_t lineBits = LINE_CTS | LINE_DSR | LINE_CARRIER;

    // "sync" for a burst, the hex bytes of a request, "junk XX" for anything else.
    std::vector<std::string> wire;
    // The requests alone, as operations: "reg?91", "reg 91=1234", "clk?04", "clk 0D=5A".
    std::vector<std::string> operations;

    // Bytes already on their way before the program sends anything.
    void sendAt(uint64_t at, const Bytes& bytes) { schedule(at, bytes); }

    std::string wireText() const { return join(wire, " | "); }
    std::string operationText() const { return join(operations, " "); }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(wire.begin(), wire.end(), entry));
    }

    void receive(const uint8_t* data, size_t n, uint64_t now) override {
        pending_.insert(pending_.end(), data, data + n);
        frameInput(now);
    }
    size_t transmit(uint8_t* buffer, size_t max, uint64_t now) override {
        size_t n = 0;
        while (n < max && !outgoing_.empty() && outgoing_.front().first <= now) {
            buffer[n++] = outgoing_.front().second;
            outgoing_.pop_front();
        }
        return n;
    }
    uint64_t nextEvent(uint64_t) override {
        return outgoing_.empty() ? virt::NEVER : outgoing_.front().first;
    }
    uint32_t lines(uint64_t) override { return lineBits; }

private:
    Bytes pending_;
    std::deque<std::pair<uint64_t, uint8_t>> outgoing_;  // in time order

    static std::string join(const std::vector<std::string>& parts, const char* separator) {
        std::string text;
        for (const std::string& p : parts) text += (text.empty() ? "" : separator) + p;
        return text;
    }

    void schedule(uint64_t at, const Bytes& bytes) {
        for (uint8_t b : bytes) {
            auto pos = std::upper_bound(outgoing_.begin(), outgoing_.end(), at,
                                        [](uint64_t t, const auto& e) { return t < e.first; });
            outgoing_.insert(pos, {at, b});
        }
    }

    void frameInput(uint64_t now) {
        while (!pending_.empty()) {
            size_t common = std::min(pending_.size(), SYNC_BURST.size());
            if (std::equal(pending_.begin(), pending_.begin() + common, SYNC_BURST.begin())) {
                if (common < SYNC_BURST.size()) return;  // rest of the burst still to come
                wire.push_back("sync");
                pending_.erase(pending_.begin(), pending_.begin() + common);
            } else if (pending_[0] <= 3) {
                if (pending_.size() < 5) return;
                Bytes request(pending_.begin(), pending_.begin() + 5);
                pending_.erase(pending_.begin(), pending_.begin() + 5);
                wire.push_back(hex(request));
                answer(request, now);
            } else {
                wire.push_back("junk " + hex(pending_.data(), 1));
                pending_.erase(pending_.begin());
            }
        }
    }

    void answer(const Bytes& r, uint64_t now) {
        const std::string address = hex(&r[1], 1);
        switch (r[0]) {
            case 0: operations.push_back("reg?" + address); break;
            case 1: operations.push_back("clk?" + address); break;
            case 2: operations.push_back("reg " + address + "=" + hex(&r[2], 1) + hex(&r[3], 1)); break;
            case 3: operations.push_back("clk " + address + "=" + hex(&r[3], 1)); break;
        }
        Reply reply;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        } else if (answerFromMemory) {
            reply = replyWith(fromMemory(r), replyAfterMs);
        }
        for (const Piece& piece : reply) schedule(now + piece.afterMs, piece.bytes);
    }

    Bytes fromMemory(const Bytes& r) {
        const uint8_t address = r[1];
        switch (r[0]) {
            case 2: registers[address] = static_cast<uint16_t>(r[2] << 8 | r[3]); break;
            case 3: clock[address] = r[3]; break;
        }
        const uint16_t data = r[0] == 0 || r[0] == 2 ? registers[address] : clock[address];
        const uint8_t status = firmware > 14 ? 0xAE : 0x04;
        const uint8_t copy = firmware > 14 ? 0xAE : 0x00;
        return frame(status, copy, static_cast<uint8_t>(data >> 8), static_cast<uint8_t>(data));
    }
};

}  // namespace test
