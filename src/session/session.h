// The state of one connected session that every layer reads: the open port,
// how the program runs (server mode, logging), the controller's identity and
// the connection times. The connection code fills it; the link, the terminal,
// the menus and the monitor only read it.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

struct SessionState {
    int portHandle = NO_PORT;     // the open serial port
    bool serverMode = false;      // answers the controller's calls (/s)
    bool loggingEnabled = false;  // Info screens go to the log file (/l, /s)
};
extern SessionState session;

constexpr uint8_t MODEL_VELMORA = 4;
constexpr uint8_t MODEL_KRT04VEL = 5;
constexpr uint8_t MODEL_KRT03VEL = 6;

struct DeviceIdentity {
    uint8_t deviceModel = 0;       // 4 VELMORA, 5 KRT04VEL, 6 KRT03VEL; below 4: none
    uint8_t firmwareVersion = 14;  // chooses the reply check; a reported 0 is 14
    std::string deviceName;        // 8 characters, text block 0
    bool drainHidden = false;      // hides "Bad entleeren"
};
extern DeviceIdentity deviceIdentity;
// The name as the controller holds it: at most 8 characters, ended early by
// a NUL, as a terminated string would be.
std::string deviceNameOf(const std::string& text);

struct ConnectionTimes {
    uint32_t connectStart = 0;  // when the connection was made
    uint32_t lastKeyTime = 0;   // last accepted key (idle time counts from it)
};
extern ConnectionTimes connectionTimes;
