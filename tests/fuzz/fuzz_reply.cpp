// Arbitrary line traffic as the reply to one request: nothing may crash and
// no invalid reply may ever be accepted.
//
// Input: byte 0 bit 0 picks firmware 14 or 20, bit 1 makes the first piece
// stale (waiting before the request is sent). Then pieces: a header byte
// (high nibble: 70 ms steps after the previous piece, low nibble: length)
// followed by that many bytes.
#include "connect/identification.h"
#include "session/startup_state.h"
#include "link/packet.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_platform.h"
#include "support/scripted_peer.h"

#include <algorithm>
#include <cstdlib>

namespace {
const uint8_t REQUEST[5] = {0x00, 0x12, 0x99, 0x66, 0xA0};

bool acceptable(const LinkPacket& p, uint8_t firmware) {
    const uint8_t* b = p.bytes.data();
    if (p.length != 5 || (b[0] & 0x04) == 0 || b[4] != test::check(b[0], b[1], b[2], b[3])) return false;
    return firmware <= 14 || (b[0] == 0xAE && b[1] == 0xAE);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t firmware = (data[0] & 1) ? 20 : 14;
    bool stale = (data[0] & 2) != 0;

    test::ScriptedPeer peer;
    peer.answerFromMemory = false;
    test::Reply reply;
    uint32_t at = 0;
    for (size_t i = 1; i < size;) {
        const uint8_t header = data[i++];
        at += (header >> 4) * 70u;
        const size_t length = std::min<size_t>(header & 0x0F, size - i);
        test::Bytes bytes(data + i, data + i + length);
        i += length;
        if (stale) {
            peer.sendAt(0, bytes);
            stale = false;
        } else {
            reply.push_back({at, bytes});
        }
    }
    peer.replies = {reply};

    virt::reset();
    virt::endKeyInput();
    virt::attachPort(1, &peer);
    bool accepted = false;
    virt::runPiece([&] {
        session.portHandle = openPort(1);
        deviceIdentity.firmwareVersion = firmware;
        std::copy(REQUEST, REQUEST + 5, linkState.packet.bytes.begin());
        linkState.packet.length = 5;
        accepted = exchangePacket();
    });
    // The request goes out unaltered, whatever was waiting on the line.
    if (peer.wire.empty() || peer.wire.front() != test::hex(REQUEST, 5)) std::abort();
    if (accepted && !acceptable(linkState.packet, firmware)) std::abort();
    if (accepted != linkState.linkSynchronised) std::abort();
    return 0;
}
