// The connected controller's identity and the connection timestamps.
#pragma once

#include <cstdint>
#include <string>

struct DeviceIdentity {
    uint8_t deviceModel = 0;       // 4 VELMORA, 5 KRT04VEL, 6 KRT03VEL; below 4: none
    uint8_t firmwareVersion = 14;  // chooses the reply check; a reported 0 is 14
    std::string deviceName;        // 8 characters, text block 0
    bool drainHidden = false;      // hides "Bad entleeren"
};
extern DeviceIdentity deviceIdentity;

struct ConnectionTimes {
    uint32_t connectStart = 0;  // when the connection was made
    uint32_t lastKeyTime = 0;   // last accepted key (idle time counts from it)
};
extern ConnectionTimes connectionTimes;

// Identifies the controller after a connection and loads its settings memory.
void identifyDevice();
