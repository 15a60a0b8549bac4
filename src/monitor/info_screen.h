// The Info screen: seven live panes of controller status beside the front
// panel, refreshed pass by pass until a key, logged when logging is on. In
// server mode it is the whole call: two passes, then the modem hangs up.
#pragma once

#include <cstdint>

// Runs until left; returns 3, the end of the Info screen.
uint8_t showInfoScreen();
