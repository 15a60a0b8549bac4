// The LinkPacket exchange: the check byte, the synchronisation burst, one
// request/reply exchange with its reply check, and the carrier test.
#include "link/packet.h"

#include "platform/platform.h"
#include "platform/state_reset.h"
#include "session/session.h"
#include "console/message_box.h"

#include <string_view>

LinkState linkState;

namespace {
ResetRegistration resetLink([] { linkState = LinkState{}; });

// Re-aligns the controller's receiver after a lost or garbled frame.
constexpr std::array<uint8_t, 16> SYNC_BURST = {0xF2, 0xBD, 0xE2, 0xBC, 0xF4, 0xEE, 0xE4, 0xD7,
                                                0xF1, 0xB8, 0xE6, 0x0D, 0x3B, 0x8F, 0x4F, 0x1C};
constexpr int FRAME_LENGTH = 5;
constexpr uint32_t AFTER_SEND_MS = 10;
constexpr uint32_t REPLY_TIMEOUT_MS = 1000;
constexpr uint32_t DRAIN_LIMIT_MS = 1000;
// Codes of the reply status bytes from firmware 15 on.
constexpr uint8_t REPLY_ACCEPTED = 0xAE;
constexpr uint8_t REPLY_ENDED_AT_DEVICE = 0x55;

// Stale bytes would be taken for the start of the reply. A controller
// leaves a few behind at most; a line that is still talking after a second
// (a babbling device, noise on a broken cable) has no room for a reply, and
// the try fails rather than wait for a quiet that may never come.
bool drainReceiver(int port) {
    const uint32_t start = timeMs();
    uint8_t scratch = 0;
    for (;;) {
        int n = readPort(port, &scratch, 1);
        if (n < 0) linkFailure("Buffer leeren Paket senden");
        if (n == 0) return true;
        if (timeMs() - start >= DRAIN_LIMIT_MS) return false;
        sleepMs(2);
    }
}

// The wait after sending, AFTER_SEND_MS from `sent`. Where the replies
// come after it (a modem's round trip), it watches the line instead of
// sleeping, so that one wake-up both ends the wait and takes the reply: the
// bytes are read at the same moments, with half the wake-ups. True when it
// ended on the line at or after its time: the reply's time-out runs from
// there.
bool waitAfterSending(int port, uint32_t sent) {
    if (!linkState.repliesLate) {
        sleepMs(AFTER_SEND_MS);
        return false;
    }
    // A line that fails here fails again in the calls that follow, which
    // report it as they always did.
    waitReadable(port, AFTER_SEND_MS + REPLY_TIMEOUT_MS);
    const uint32_t waited = timeMs() - sent;
    if (waited >= AFTER_SEND_MS) return true;
    sleepMs(AFTER_SEND_MS - waited);
    return false;
}

// Collects up to 9 bytes until at least 5 are in or the deadline passes.
// Waits on the port between reads, so the reply is taken as soon as it is
// complete without spinning while the line is silent. True when nothing of
// it had come at the start.
bool collectReply(int port, LinkPacket& packet, uint32_t timeoutFrom) {
    const uint32_t deadline = timeoutFrom + REPLY_TIMEOUT_MS;
    packet.length = 0;
    bool late = false;
    for (;;) {
        int n = readPort(port, packet.bytes.data() + packet.length, FRAME_LENGTH);
        if (n < 0) linkFailure("ReadFile Paket senden");
        if (packet.length == 0 && n == 0) late = true;
        packet.length += n;
        if (packet.length >= FRAME_LENGTH) return late;
        // The clock wraps; the signed difference still orders the times.
        const int32_t remaining = static_cast<int32_t>(deadline - timeMs());
        if (remaining <= 0) return late;
        if (n == 0 && waitReadable(port, static_cast<uint32_t>(remaining)) < 0)
            linkFailure("ReadFile Paket senden");
    }
}

bool replyValid(const LinkPacket& reply) {
    const uint8_t* b = reply.bytes.data();
    if (reply.length != FRAME_LENGTH) return false;
    if ((b[0] & 0x04) == 0) return false;
    if (b[4] != checkByte(b)) return false;
    // Up to firmware 14 the status bytes carry no codes.
    if (deviceIdentity.firmwareVersion > 14) {
        if (b[0] == REPLY_ENDED_AT_DEVICE && b[1] == REPLY_ENDED_AT_DEVICE)
            linkFailure("Fernwartung wurde am Gerät abgebrochen");
        if (b[0] != REPLY_ACCEPTED || b[1] != REPLY_ACCEPTED) return false;
    }
    return true;
}
}  // namespace

void linkFailure(std::string_view text) {
    messageBox(text, BOX_FATAL | BOX_CLOSE_PORT | BOX_ERROR);
    endProgram(1);  // not reached: a fatal box ends the program itself
}

uint8_t checkByte(const uint8_t* bytes) {
    return static_cast<uint8_t>(bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3] ^ 0x4D);
}

void sendSyncBurst() {
    const int port = session.portHandle;
    if (writePort(port, SYNC_BURST.data(), static_cast<int>(SYNC_BURST.size())) !=
        static_cast<int>(SYNC_BURST.size()))
        linkFailure("WriteFile Synchronisieren");
    sleepMs(9);
    if (!waitTxEmpty(port)) linkFailure("WaitCommEvent Synchronisieren");
    sleepMs(50);
}

bool exchangePacket() {
    const int port = session.portHandle;
    LinkPacket& packet = linkState.packet;
    if (!drainReceiver(port)) {
        linkState.linkSynchronised = false;
        return false;
    }
    if (writePort(port, packet.bytes.data(), FRAME_LENGTH) != FRAME_LENGTH)
        linkFailure("WriteFile Paket senden");
    const uint32_t sent = timeMs();
    const bool watched = waitAfterSending(port, sent);
    if (!waitTxEmpty(port)) linkFailure("WaitCommEvent Paket senden");
    const bool late = collectReply(port, packet, watched ? sent + AFTER_SEND_MS : timeMs());
    linkState.repliesLate = watched || late;
    // Any failure below leaves the link unsynchronised, so the next try
    // starts with a burst.
    linkState.linkSynchronised = false;
    if (!replyValid(packet)) return false;
    linkState.linkSynchronised = true;
    return true;
}

void checkCarrier() {
    if (!linkState.modemLink) return;
    uint32_t lines = 0;
    if (!modemStatus(session.portHandle, lines)) linkFailure("GetCommModemstatus Carrier prüfen");
    // Something still answers on CTS/DSR but the carrier is gone: the
    // telephone line has dropped.
    if ((lines & (LINE_CTS | LINE_DSR)) != 0 && (lines & LINE_CARRIER) == 0)
        linkFailure("Telefonverbindung wurde unterbrochen");
}
