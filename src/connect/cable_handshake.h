// The cable handshake: toward a controller attached by cable the terminal
// plays the modem (RING, the controller's ATA, CONNECT 38000).
#pragma once

// Returns only when the controller has answered.
void cableHandshake();
