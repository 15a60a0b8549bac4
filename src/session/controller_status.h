// The controller's status as the periodic tasks last read it, for the
// screens that test it between two refreshes.
#pragma once

#include <cstdint>

struct ControllerStatus {
    uint8_t statusFlags = 0;        // high byte of register 3 (0x30 motor protection)
    uint8_t valveCountdown = 0;     // high byte of register 5: seconds the valve still moves
    bool valveCheckPending = true;  // the valve position has not been seen valid yet
    bool filterOff = false;
    bool solarOff = false;
    bool heatingOff = false;
    bool backwashIdle = false;
    uint8_t clockHour = 0;  // the controller's clock
    uint8_t clockMinute = 0;
    bool alarmShown = false;    // a status lamp is red
    bool levelLampDark = false;  // the level lamp is not green
};
extern ControllerStatus controllerStatus;
