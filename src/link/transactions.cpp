// The four transactions (register and clock-byte read and write): one
// LinkPacket exchange wrapped in tries, sync bursts and the link statistics.
#include "link/transactions.h"

#include "link/packet.h"
#include "link/recovery.h"
#include "platform/platform.h"
#include "platform/state_reset.h"

#include <string_view>

LinkStats linkStats;

namespace {
ResetRegistration resetStats([] { linkStats = LinkStats{}; });

constexpr int TRIES = 8;

enum Command : uint8_t { READ_REGISTER = 0, READ_CLOCK = 1, WRITE_REGISTER = 2, WRITE_CLOCK = 3 };
constexpr uint8_t FILLER_HIGH = 0x99;
constexpr uint8_t FILLER_LOW = 0x66;

void buildRequest(const std::array<uint8_t, 4>& head) {
    LinkPacket& packet = linkState.packet;
    packet.bytes = {};
    for (size_t i = 0; i < head.size(); ++i) packet.bytes[i] = head[i];
    packet.bytes[4] = checkByte(packet.bytes.data());
    packet.length = 5;
}

// Returns only with a valid reply in linkState.packet; otherwise ends the
// program with failureText.
const LinkPacket& transact(const std::array<uint8_t, 4>& head, std::string_view failureText) {
    // Before the exchange, never inside it: the controller gets its reply
    // taken and the modem its hang-up.
    stopPoint();
    int tries = TRIES;
    for (;;) {
        if (!linkState.linkSynchronised) sendSyncBurst();
        buildRequest(head);
        const uint32_t t0 = timeMs();
        if (exchangePacket()) {
            ++linkStats.Pakete;
            linkStats.responseTimeMs += timeMs() - t0;
            return linkState.packet;
        }
        checkCarrier();
        ++linkStats.Retrys;
        // On a cable the controller may have dropped its end: ring it up
        // again at the last try, and seven more tries follow.
        if (linkState.cableLink && tries == 1 && recoverLink()) tries = TRIES;
        --tries;
        if (tries == 0) linkFailure(failureText);
    }
}

uint16_t replyWord(const LinkPacket& reply) {
    return static_cast<uint16_t>(reply.bytes[2] << 8 | reply.bytes[3]);
}
}  // namespace

uint16_t readRegister(uint8_t reg) {
    return replyWord(transact({READ_REGISTER, reg, FILLER_HIGH, FILLER_LOW},
                              "Kommunikationsfehler Gerät lesen"));
}

uint8_t writeRegister(uint8_t reg, uint16_t value) {
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value & 0xFF);
    return transact({WRITE_REGISTER, reg, high, low}, "Kommunikationsfehler Gerät schreiben").bytes[3];
}

uint8_t readClock(uint8_t address) {
    return transact({READ_CLOCK, address, FILLER_HIGH, FILLER_LOW},
                    "Kommunikationsfehler Uhrenchip lesen")
        .bytes[3];
}

void writeClock(uint8_t address, uint8_t value) {
    transact({WRITE_CLOCK, address, FILLER_HIGH, value}, "Kommunikationsfehler Uhrenchip schreiben");
}
