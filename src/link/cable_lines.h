// What the terminal says to a controller on a cable, where it plays the
// controller's modem: the ring, and the connect line after the controller's
// "ATA". Both the first handshake and the link recovery say it.
#pragma once

#include <string_view>

inline constexpr std::string_view RING_TO_CONTROLLER = "\r\nRING\r\n";
inline constexpr std::string_view CONNECT_TO_CONTROLLER = "\r\nCONNECT 38000\r\n";
