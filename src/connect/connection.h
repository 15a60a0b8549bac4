// Turning the open serial port into a running connection to the controller:
// the modem probe, then the cable handshake, dialling with the pin check, or
// the server-mode wait for a call.
#pragma once

// True when a connection stands; false only in server mode when no call came
// through this time. Every other failure ends the program.
bool connectDevice();

// The exit path's hang-up of a modem link: guard time, "+++", guard time,
// "ATH0".
void hangUpModem();
