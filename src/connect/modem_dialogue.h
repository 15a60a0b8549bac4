// The dialogue with a Hayes modem once the probe has found one: waiting for a
// call or dialling, the wait for CONNECT, settling and the pin check.
#pragma once

#include <cstdint>
#include <string_view>

// Opens every controller, whatever pin it keeps: the dial-in check and the
// System menu's pin entry accept it.
constexpr int16_t MASTER_PIN = 5926;

struct ConnectionState {
    int callCount = 0;  // calls answered in server mode
};
extern ConnectionState connectionState;

// Server mode: waits for a call and answers it. False when the call did not
// come through (the caller probes the modem again).
bool answerCall();
// Normal mode: dials the controller and checks its pin code; returns only
// when connected.
void dialController();
// Back to command mode with "+++" between two guard times, then "ATH0".
// escapeStep names the "+++" step in a failure message.
void sendHangUp(std::string_view escapeStep);
