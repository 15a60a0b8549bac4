// The equipment on the line: routes bytes between the terminal, the modem and
// the controller's port, and runs their timers in the order of their times.
#include "equipment.h"

#include <algorithm>

namespace sim {

// The port is handed references to controller_ and faults_; both are declared before port_ in the
// class, so they are constructed before it.
Equipment::Equipment(const EquipmentConfig& config, uint64_t now)
    : attachment_(config.attachment),
      controller_(config.controller, now),
      port_(controller_, faults_, config.attachment == Attachment::Cable, config.timing),
      modem_(config.modem),
      now_(now),
      callIntervalMs_(config.callIntervalMs) {
    // A first call is scheduled only with a modem and a nonzero interval. Otherwise nextCall_
    // stays NEVER, and calls come only from callNow.
    if (attachment_ == Attachment::Modem && callIntervalMs_ > 0) nextCall_ = now + callIntervalMs_;
}

// Fires one due timer per pass and re-reads all three each time, because firing can schedule more
// work at the same time. On a tie the port goes first, then the modem, then the call. Example:
// with portDue and modemDue both 100 and now 150, the port's output fires, then the modem's.
void Equipment::advance(uint64_t now) {
    now = std::max(now, now_);  // time never runs backwards here
    for (;;) {
        const uint64_t portDue = port_.nextDue();
        // On a cable the modem's timers are ignored, so nothing it schedules reaches the terminal.
        const uint64_t modemDue = attachment_ == Attachment::Modem ? modem_.nextDue() : NEVER;
        const uint64_t t = std::min({portDue, modemDue, nextCall_});
        if (t > now) break;
        if (t == portDue) {
            port_.fireNext([this](uint64_t at, const Bytes& b) { fromController(at, b); });
        } else if (t == modemDue) {
            modem_.fireDue(t, [this](uint64_t at, const Bytes& b) { toTerminal(at, b); });
            // A modem result such as CONNECT or NO CARRIER can change the carrier, and the port
            // has to follow that change before the next timer is chosen.
            followModem(t);
        } else {
            startCall(t);
        }
    }
    now_ = now;
}

void Equipment::fromController(uint64_t time, const Bytes& bytes) {
    // Behind a modem the controller's bytes reach the terminal only while the
    // modem is online; in its command mode they are lost.
    if (attachment_ == Attachment::Modem && !modem_.passesData()) return;
    toTerminal(time, bytes);
}

void Equipment::toTerminal(uint64_t time, const Bytes& bytes) {
    // A Lost reply arrives here as an empty vector and leaves no trace in the transcript.
    if (!attached_ || bytes.empty()) return;
    transcript_.record(Direction::ToTerminal, bytes.data(), bytes.size(), time);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

// Acts only on a change of carrier: carrier_ holds the last value seen, so a repeated call with an
// unchanged carrier does nothing to the port.
void Equipment::followModem(uint64_t now) {
    const bool carrier = modem_.carrier();
    if (carrier && !carrier_) port_.enterDataMode(now);
    if (!carrier && carrier_) port_.goOffline(now);
    carrier_ = carrier;
    if (callActive_ && modem_.idle()) {
        callActive_ = false;
        // The interval counts from the end of the call. Example: interval 60000, call ends at
        // 200000, next call at 260000.
        nextCall_ = callIntervalMs_ > 0 ? now + callIntervalMs_ : NEVER;
    }
}

void Equipment::startCall(uint64_t now) {
    nextCall_ = NEVER;
    // incomingCall refuses when the modem is not idle, and the attempt is then retried one
    // interval later.
    if (modem_.incomingCall(now)) {
        callActive_ = true;
    } else if (callIntervalMs_ > 0) {
        nextCall_ = now + callIntervalMs_;  // busy: try again next time
    }
}

// Timers due before the bytes fire first. The transcript records the bytes even when unplugged.
void Equipment::receive(const uint8_t* data, size_t count, uint64_t now) {
    advance(now);
    // advance may have raised now to now_, and the bytes are stamped with that time.
    now = now_;
    transcript_.record(Direction::FromTerminal, data, count, now);
    if (!attached_) return;
    for (size_t i = 0; i < count; ++i) {
        if (attachment_ == Attachment::Cable) {
            port_.receive(data[i], now);
        } else {
            // The modem passes a byte on only while online. The modem is re-checked after every
            // byte, because a byte can break off a call attempt or change its state.
            if (modem_.receive(data[i], now)) port_.receive(data[i], now);
            followModem(now);
        }
    }
    advance(now);  // answers due at once (the modem's OK) go out now
}

// Hands out the oldest waiting bytes; whatever does not fit in max stays for the next call.
size_t Equipment::transmit(uint8_t* buffer, size_t max, uint64_t now) {
    advance(now);
    const size_t n = std::min(max, out_.size());
    std::copy_n(out_.begin(), n, buffer);
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

uint64_t Equipment::nextEvent(uint64_t now) {
    advance(now);
    now = now_;
    if (!out_.empty()) return now + 1;
    uint64_t t = std::min(port_.nextDue(), nextCall_);
    if (attachment_ == Attachment::Modem) {
        t = std::min(t, modem_.nextDue());
        // The end of the RING pulse counts as a line change, so the terminal is woken to see RING
        // fall. A time already past is ignored, because it would ask to be woken in the past.
        if (modem_.ringLineUntil() > now) t = std::min(t, modem_.ringLineUntil());
    }
    return t;
}

uint32_t Equipment::lines(uint64_t now) {
    advance(now);
    // When unplugged, no line is reported at all, not even CTS and DSR.
    if (!attached_) return 0;
    uint32_t v = LINE_CTS | LINE_DSR;
    if (attachment_ == Attachment::Modem) {
        if (modem_.carrier()) v |= LINE_CARRIER;
        if (modem_.ringLine(now_)) v |= LINE_RING;
    }
    return v;
}

bool Equipment::linkUp() const {
    if (port_.state() != ControllerPort::State::Data) return false;
    return attachment_ == Attachment::Cable || modem_.passesData();
}

void Equipment::stopAnswering(uint64_t now) {
    advance(now);
    // The event is emitted before the port drops its end.
    emit(now_, EventKind::Fault, "controller stops answering");
    port_.goOffline(now_);
}

void Equipment::dropCarrier(uint64_t now) {
    advance(now);
    if (attachment_ == Attachment::Cable) {
        stopAnswering(now);
        return;
    }
    emit(now_, EventKind::Fault, "line dropped");
    modem_.dropCarrier(now_);
    followModem(now_);
    // Flushes the NO CARRIER the modem just scheduled at now_ into out_ at once.
    advance(now_);
}

bool Equipment::callNow(uint64_t now) {
    advance(now);
    // Fails on a cable or when the modem is busy; in both cases the call schedule is left
    // untouched.
    if (attachment_ != Attachment::Modem || !modem_.incomingCall(now_)) return false;
    callActive_ = true;
    // The periodic timer stays off during the call; followModem restarts it when the modem goes
    // idle.
    nextCall_ = NEVER;
    // The first RING is due at now_ and goes out here.
    advance(now_);
    return true;
}

void Equipment::setCallInterval(uint64_t ms, uint64_t now) {
    advance(now);
    callIntervalMs_ = ms;
    // During a call only the interval is stored; followModem applies it when the call ends.
    if (!callActive_) nextCall_ = (ms > 0 && attachment_ == Attachment::Modem) ? now_ + ms : NEVER;
}

void Equipment::setAttached(bool attached, uint64_t now) {
    advance(now);
    attached_ = attached;
    // Bytes that had reached the terminal but were not yet read are discarded.
    if (!attached) out_.clear();
}

void Equipment::setEventSink(EventSink sink) {
    // One sink is shared by the equipment and all its parts, so their events come out as one
    // stream.
    events_ = sink;
    controller_.setEventSink(sink);
    port_.setEventSink(sink);
    modem_.setEventSink(sink);
}

void Equipment::emit(uint64_t now, EventKind kind, const std::string& text) {
    if (events_) events_(Event{now, kind, text});
}

}  // namespace sim
