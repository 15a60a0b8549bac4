// The LinkPacket protocol: one 5-byte request, one 5-byte reply, the check
// byte, the synchronisation burst and the carrier test of modem links.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Request: command, address, data high (or 0x99), data low (or 0x66), check.
// Reply: status, status copy (firmware 15 on), data high, data low, check.
// Up to 9 bytes can be collected while waiting for a reply.
struct LinkPacket {
    std::array<uint8_t, 9> bytes{};
    int length = 0;
};

struct LinkState {
    LinkPacket packet;             // the request, after a successful exchange the reply
    bool linkSynchronised = false; // the controller's receiver is aligned
    bool modemLink = false;        // the link runs through a modem that reported CONNECT
    bool cableLink = false;        // the cable handshake succeeded; never cleared
    bool repliesLate = false;      // the last reply had not begun when the wait after sending ended
};
extern LinkState linkState;

// Byte 0 ^ byte 1 ^ byte 2 ^ byte 3 ^ 0x4D.
uint8_t checkByte(const uint8_t* bytes);

void sendSyncBurst();
// Sends the request in linkState.packet and collects and checks the reply.
// False also when the line would not go quiet before the request.
bool exchangePacket();
// After a failed exchange on a modem link: ends the program when the line
// has dropped.
void checkCarrier();

// Ends the program through the fatal message box (error style, port closed)
// with the text; the link's failures all end this way.
[[noreturn]] void linkFailure(std::string_view text);
