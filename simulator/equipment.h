// What hangs on the terminal's serial line: the controller on a cable, or a
// Hayes modem with the controller at the far end of the telephone line. This
// is the simulator's top level; its four line operations are those of a
// serial peer, driven entirely by the times passed in (time only moves
// forward; the same time may come many times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "controller.h"
#include "controller_port.h"
#include "events.h"
#include "faults.h"
#include "modem.h"
#include "timing.h"
#include "transcript.h"

namespace sim {

enum class Attachment { Cable, Modem };

struct EquipmentConfig {
    Attachment attachment = Attachment::Cable;
    ControllerConfig controller;
    PortTiming timing;  // reply delay, ATA delay, late-reply delay
    ModemConfig modem;  // used with Attachment::Modem
    // With a modem: the controller calls every this many ms (0: only when
    // callNow is used). Counted from the start and from the end of each call.
    uint64_t callIntervalMs = 0;
};

// Modem status lines as the terminal reads them.
inline constexpr uint32_t LINE_CTS = 0x10;
inline constexpr uint32_t LINE_DSR = 0x20;
inline constexpr uint32_t LINE_RING = 0x40;
inline constexpr uint32_t LINE_CARRIER = 0x80;

class Equipment {
public:
    explicit Equipment(const EquipmentConfig& config = {}, uint64_t now = 0);
    Equipment(const Equipment&) = delete;
    Equipment& operator=(const Equipment&) = delete;

    // The serial peer.
    // Bytes the terminal wrote at time now.
    void receive(const uint8_t* data, size_t count, uint64_t now);
    // Bytes that have reached the terminal by time now, at most max.
    size_t transmit(uint8_t* buffer, size_t max, uint64_t now);
    // The earliest time after now at which there will be something to
    // transmit or the lines change (now + 1 when bytes already wait); NEVER
    // when the equipment waits for the terminal.
    uint64_t nextEvent(uint64_t now);
    // CTS and DSR whenever attached; carrier while a modem is connected; RING
    // while a modem rings.
    uint32_t lines(uint64_t now);

    Attachment attachment() const { return attachment_; }
    Controller& controller() { return controller_; }
    ControllerPort& port() { return port_; }
    Modem& modem() { return modem_; }
    FaultPlan& faults() { return faults_; }
    Transcript& transcript() { return transcript_; }

    // True while the controller takes packets (and, behind a modem, the
    // modem passes data).
    bool linkUp() const;

    // Faults and happenings on demand.
    // The controller drops its end of the link and answers nothing until it
    // is rung again (cable) or called anew (modem).
    void stopAnswering(uint64_t now);
    // Modem: the telephone line drops (NO CARRIER, carrier off). Cable: the
    // same as stopAnswering.
    void dropCarrier(uint64_t now);
    // Modem: the controller calls now. False when the modem is busy.
    bool callNow(uint64_t now);
    void setCallInterval(uint64_t ms, uint64_t now);
    // Unplugged: no lines, nothing heard, nothing sent.
    void setAttached(bool attached, uint64_t now);

    void setEventSink(EventSink sink);

private:
    void advance(uint64_t now);
    void toTerminal(uint64_t time, const Bytes& bytes);
    void fromController(uint64_t time, const Bytes& bytes);
    void followModem(uint64_t now);
    void startCall(uint64_t now);
    void emit(uint64_t now, EventKind kind, const std::string& text);

    Attachment attachment_;
    FaultPlan faults_;
    Controller controller_;
    ControllerPort port_;
    Modem modem_;
    Transcript transcript_;
    std::deque<uint8_t> out_;  // reached the terminal, not yet read
    uint64_t now_;
    bool attached_ = true;
    bool carrier_ = false;     // as last seen from the modem
    bool callActive_ = false;
    uint64_t callIntervalMs_;
    uint64_t nextCall_ = NEVER;
    EventSink events_;
};

}  // namespace sim
