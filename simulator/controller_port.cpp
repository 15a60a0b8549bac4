// The controller's serial port: cable handshake, framing and reply timing.
#include "controller_port.h"

#include <algorithm>
#include <string_view>

namespace sim {

namespace {

constexpr size_t TAIL_LENGTH = 16;
constexpr std::string_view RING_LINE = "\r\nRING\r\n";

}  // namespace

ControllerPort::ControllerPort(Controller& controller, FaultPlan& faults, bool cableHandshake,
                               const PortTiming& timing)
    : controller_(controller), faults_(faults), cable_(cableHandshake), timing_(timing) {}

void ControllerPort::receive(uint8_t byte, uint64_t now) {
    tail_ += static_cast<char>(byte);
    if (tail_.size() > TAIL_LENGTH) tail_.erase(0, tail_.size() - TAIL_LENGTH);

    switch (state_) {
    case State::Offline:
        // Modem initialisation strings and anything else are ignored: the
        // terminal's modem probe must hear silence from a cable.
        if (cable_ && tail_.find("RING") != std::string::npos) rung(now);
        break;
    case State::Answering:
        break;
    case State::AwaitConnect:
        if (tail_.find("RING") != std::string::npos) {
            rung(now);  // rung again before the CONNECT: answer again
        } else if (tail_.find("CONNECT") != std::string::npos) {
            sawConnect_ = true;
        }
        if (sawConnect_ && byte == '\n') {
            state_ = State::Data;
            framer_.reset();
            tail_.clear();
            emit(now, EventKind::Link, "cable connected, data mode");
        }
        break;
    case State::Data:
        dataByte(byte, now);
        break;
    }
}

void ControllerPort::dataByte(uint8_t byte, uint64_t now) {
    // Being rung while connected means the terminal has lost us: drop the
    // link and answer as if the connection had ended.
    if (cable_ && tail_.size() >= RING_LINE.size() &&
        std::string_view(tail_).substr(tail_.size() - RING_LINE.size()) == RING_LINE) {
        emit(now, EventKind::Link, "rung while connected");
        framer_.reset();
        rung(now);
        return;
    }
    const auto frame = framer_.push(byte);
    if (!frame) return;
    if (!hasValidCheck(*frame)) {
        ++badFrames_;  // a real controller stays silent; the terminal retries
        return;
    }
    const auto reply = controller_.answer(*frame, now);
    if (!reply) return;
    const ReplyFault fault = faults_.takeNext();
    if (fault != ReplyFault::None) emit(now, EventKind::Fault, describe(fault));
    Bytes bytes = spoil(*reply, fault);
    if (bytes.empty()) return;
    const uint64_t delay = fault == ReplyFault::Late ? timing_.lateReplyMs : timing_.replyDelayMs;
    schedule(now + delay, std::move(bytes), false);
}

void ControllerPort::rung(uint64_t now) {
    state_ = State::Answering;
    sawConnect_ = false;
    tail_.clear();
    // Only one answer at a time.
    std::erase_if(pending_, [](const Pending& p) { return p.isAnswer; });
    schedule(now + timing_.ataDelayMs, Bytes(answer_.begin(), answer_.end()), true);
    emit(now, EventKind::Link, "rung");
}

void ControllerPort::schedule(uint64_t due, Bytes bytes, bool isAnswer) {
    // Bytes leave in the order of their time; equal times keep their order.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), due,
                               [](uint64_t t, const Pending& p) { return t < p.due; });
    pending_.insert(at, Pending{due, std::move(bytes), isAnswer});
}

uint64_t ControllerPort::nextDue() const { return pending_.empty() ? NEVER : pending_.front().due; }

void ControllerPort::fireNext(const Send& send) {
    if (pending_.empty()) return;
    Pending next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (next.isAnswer) {
        state_ = State::AwaitConnect;
        sawConnect_ = false;
        tail_.clear();
        std::string said(next.bytes.begin(), next.bytes.end());
        std::erase(said, '\r');
        emit(next.due, EventKind::Link, "controller answers " + said);
    }
    send(next.due, next.bytes);
}

void ControllerPort::enterDataMode(uint64_t now) {
    state_ = State::Data;
    framer_.reset();
    tail_.clear();
    (void)now;
}

void ControllerPort::goOffline(uint64_t now) {
    if (state_ == State::Data) emit(now, EventKind::Link, "controller link down");
    state_ = State::Offline;
    framer_.reset();
    tail_.clear();
    sawConnect_ = false;
    pending_.clear();
}

void ControllerPort::emit(uint64_t now, EventKind kind, const std::string& text) {
    if (events_) events_(Event{now, kind, text});
}

}  // namespace sim
