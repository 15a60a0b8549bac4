// A test's end of the line: drives one sim::Equipment on a test clock and
// collects what it sends back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "equipment.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(std::initializer_list<int> list) {
    Bytes b;
    for (int v : list) b.push_back(static_cast<uint8_t>(v));
    return b;
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline Bytes burst() { return Bytes(sim::SYNC_BURST.begin(), sim::SYNC_BURST.end()); }

inline sim::EquipmentConfig quietCable() {
    sim::EquipmentConfig c;
    c.controller.lively = false;  // register values stay as set
    return c;
}

inline sim::EquipmentConfig quietModem() {
    sim::EquipmentConfig c = quietCable();
    c.attachment = sim::Attachment::Modem;
    return c;
}

struct Line {
    explicit Line(const sim::EquipmentConfig& config = quietCable()) : eq(config, 0) {}

    void send(const Bytes& b) { eq.receive(b.data(), b.size(), now); }
    void send(const std::string& s) { send(bytesOf(s)); }
    void send(const sim::Frame& f) { send(Bytes(f.begin(), f.end())); }

    // What has reached the terminal by time t (the clock moves to t).
    Bytes readAt(uint64_t t) {
        now = t;
        Bytes got;
        uint8_t buf[64];
        size_t n;
        while ((n = eq.transmit(buf, sizeof buf, now)) > 0) got.insert(got.end(), buf, buf + n);
        return got;
    }
    Bytes readAfter(uint64_t ms) { return readAt(now + ms); }

    // Follows the equipment's own schedule, as a virtual clock would, up to
    // `limit` ms from now, and returns everything sent on the way.
    Bytes runFor(uint64_t limit) {
        const uint64_t end = now + limit;
        Bytes got = readAt(now);
        for (;;) {
            const uint64_t next = eq.nextEvent(now);
            if (next > end) break;
            const Bytes more = readAt(next);
            got.insert(got.end(), more.begin(), more.end());
        }
        now = end;
        const Bytes rest = readAt(end);
        got.insert(got.end(), rest.begin(), rest.end());
        return got;
    }

    // The cable handshake as the terminal does it.
    void connectCable() {
        send(std::string("\r\nRING\r\n"));
        const std::string answer = textOf(runFor(1000));
        ASSERT_NE(answer.find("ATA"), std::string::npos) << answer;
        send(std::string("\r\nCONNECT 38000\r\n"));
        ASSERT_TRUE(eq.linkUp());
    }

    // One request after a sync burst; the reply that came within 1000 ms.
    Bytes exchange(const sim::Frame& request) {
        send(burst());
        send(request);
        return runFor(1000);
    }

    sim::Equipment eq;
    uint64_t now = 0;
};

}  // namespace simtest
