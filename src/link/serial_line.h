// The serial port as the modem and cable dialogues and the link recovery use
// it: each call names its step, and a failing call ends the program with the
// step in the message ("WriteFile DIAL", "ReadFile RING", ...), error style,
// port closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void writeStep(std::string_view bytes, std::string_view step);
// Returns when the bytes written have left the port.
void waitSentStep(std::string_view step);
// What has arrived, at most max bytes; "" when nothing.
std::string readArrivedStep(int max, std::string_view step);
// One byte, or -1 when none is waiting.
int readByteStep(std::string_view step);
// Waits up to timeoutMs for a byte to arrive; false when none came.
bool waitByteStep(uint32_t timeoutMs, std::string_view step);

bool containsText(std::string_view text, std::string_view part);
