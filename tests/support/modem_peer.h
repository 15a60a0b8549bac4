// What the connection dialogue meets on the port: a Hayes modem (answers
// command lines, dials, rings, "+++" back to command mode), a controller on a
// cable (rung, answers "ATA", CONNECT puts it into data mode), or silence.
// Once connected, the bytes go to the scripted controller behind it. Every
// byte the program sends outside data mode is kept with its time.
#pragma once

#include "platform/platform.h"
#include "platform/virtual/virtual_platform.h"
#include "support/scripted_peer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test {

class ModemPeer : public virt::SerialPeer {
public:
    enum class Kind { Modem, Cable, Silent };
    enum class Dial { Connect, Busy, NoAnswer, ConnectWithoutLineEnd };

    explicit ModemPeer(Kind kind = Kind::Modem) : kind(kind) {}

    Kind kind;
    ScriptedPeer controller;             // behind the modem or on the cable
    std::set<std::string> refused;       // command lines answered ERROR
    Dial dial = Dial::Connect;
    uint32_t dialDelayMs = 5000;
    uint32_t answerDelayMs = 2000;       // ATA to CONNECT
    std::string connectLine = "CONNECT 38400/ARQ";
    std::string cableAnswer = "ATA\r";   // the controller's answer to RING
    std::string afterConnect;            // bytes following the connect line

    // Command lines the modem received, in order; the number dialled.
    std::vector<std::string> commands;
    std::string dialled;
    // Everything sent outside data mode, and the same with times.
    std::string wire;
    std::vector<std::pair<uint64_t, std::string>> writes;
    // When the first byte reached the controller in data mode.
    uint64_t firstDataAt = virt::NEVER;

    // The controller calls: a RING line from the modem at this time.
    void ringAt(uint64_t at) { say(at, "\r\nRING\r\n"); }
    // Calls whose ATA the modem leaves unanswered before it connects one.
    int missedCalls = 0;
    bool online() const { return online_; }
    // Time of the first write that equals bytes, NEVER when none.
    uint64_t timeOf(const std::string& bytes, size_t nth = 0) const {
        for (const auto& [at, text] : writes)
            if (text == bytes && nth-- == 0) return at;
        return virt::NEVER;
    }

    void receive(const uint8_t* data, size_t count, uint64_t now) override {
        const std::string bytes(reinterpret_cast<const char*>(data), count);
        if (bytes == "+++" && kind == Kind::Modem) {
            online_ = false;  // escape: back to command mode
            line_.clear();
            record(bytes, now);
            return;
        }
        if (online_) {
            firstDataAt = std::min(firstDataAt, now);
            controller.receive(data, count, now);
            return;
        }
        record(bytes, now);
        for (char c : bytes) byte(c, now);
    }
    size_t transmit(uint8_t* buffer, size_t max, uint64_t now) override {
        size_t n = 0;
        while (n < max && !out_.empty() && out_.front().first <= now) {
            buffer[n++] = out_.front().second;
            out_.pop_front();
        }
        if (n < max && (out_.empty() || out_.front().first > now))
            n += controller.transmit(buffer + n, max - n, now);
        return n;
    }
    uint64_t nextEvent(uint64_t now) override {
        const uint64_t own = out_.empty() ? virt::NEVER : out_.front().first;
        return std::min(own, controller.nextEvent(now));
    }
    uint32_t lines(uint64_t) override { return LINE_CTS | LINE_DSR | LINE_CARRIER; }

    // Bytes from the modem (or the controller on the cable) at a time.
    void say(uint64_t at, const std::string& text) {
        for (char c : text) {
            auto pos = std::upper_bound(out_.begin(), out_.end(), at,
                                        [](uint64_t t, const auto& e) { return t < e.first; });
            out_.insert(pos, {at, static_cast<uint8_t>(c)});
        }
    }

private:
    bool online_ = false;
    std::string line_;
    std::deque<std::pair<uint64_t, uint8_t>> out_;  // in time order

    void record(const std::string& bytes, uint64_t now) {
        wire += bytes;
        writes.emplace_back(now, bytes);
    }
    void goOnline() { online_ = true; }

    void byte(char c, uint64_t now) {
        if (kind == Kind::Silent) return;
        line_ += c;
        if (kind == Kind::Cable) {
            if (line_.find("\r\nRING\r\n") != std::string::npos) {
                say(now + 200, cableAnswer);
                line_.clear();
            } else if (line_.find("CONNECT 38000\r\n") != std::string::npos) {
                goOnline();
                line_.clear();
            }
            return;
        }
        if (c != '\r' && c != '\n') return;
        std::string command = line_.substr(0, line_.size() - 1);
        line_.clear();
        if (command.empty()) return;
        commands.push_back(command);
        modemCommand(command, now);
    }

    void modemCommand(const std::string& command, uint64_t now) {
        if (refused.count(command)) return say(now + 100, "\r\nERROR\r\n");
        if (command.rfind("ATX3DT", 0) == 0) {
            dialled = command.substr(6);
            switch (dial) {
                case Dial::Connect: return connectAt(now + dialDelayMs, "\r\n");
                case Dial::ConnectWithoutLineEnd: return connectAt(now + dialDelayMs, "");
                case Dial::Busy: return say(now + dialDelayMs, "\r\nBUSY\r\n");
                case Dial::NoAnswer: return;
            }
        }
        if (command == "ATA") {
            if (dial == Dial::NoAnswer) return;
            if (missedCalls > 0) {
                --missedCalls;
                return;
            }
            return connectAt(now + answerDelayMs, dial == Dial::ConnectWithoutLineEnd ? "" : "\r\n");
        }
        say(now + 100, "\r\nOK\r\n");
    }

    // The connect line goes out, then the modem passes data.
    void connectAt(uint64_t at, const std::string& lineEnd) {
        say(at, "\r\n" + connectLine + lineEnd + afterConnect);
        online_ = true;
    }
};

}  // namespace test
