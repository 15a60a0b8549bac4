// Start-up: the command line, the console set-up, fernwartung.ini, the port
// choice, opening and configuring the serial port, and the hand-over to the
// connection cycle. Also the connection settings the whole run uses.
#pragma once

#include "platform/platform.h"
#include "session/session.h"

#include <cstdint>
#include <string>

// The four lines of fernwartung.ini, as text.
struct ConnectionSettings {
    std::string portText;         // at most 14 characters
    std::string phoneNumber;      // at most 49 characters
    std::string modemInitString;  // at most 49 characters; empty means the default
    std::string pinText;          // at most 14 characters
};

constexpr int16_t PIN_NOT_SET = 0x7FFF;
constexpr const char* DEFAULT_MODEM_INIT = "ATQ0V1E0L2M1&H0&I0&K0&M0S0=0";
constexpr int PORT_TEXT_CAPACITY = 15;
constexpr int PHONE_CAPACITY = 50;
constexpr int INIT_STRING_CAPACITY = 50;
constexpr int PIN_TEXT_CAPACITY = 15;

struct StartupState {
    ConnectionSettings settings;
    int16_t portNumber = 0;  // 1..8 when valid
    int16_t pinCode = PIN_NOT_SET;
    bool settingsEdited = false;  // an entry was confirmed with Enter
    std::string configPath;       // .../fernwartung.ini
    std::string logPath;          // .../fernwartung.txt
};
extern StartupState startup;

// "COM1" .. "COM8" for 1..8.
std::string portName(int portNumber);

// Start-up of a program without a screen (the settings record): the port
// and modem settings of fernwartung.ini in the working directory, the port
// opened and configured as the terminal does. A port the file does not name
// ends the program with a message, as nobody is there to type it in.
void openPortWithoutScreen();
// Program entry: the argument list to the process exit code.
int programEntry(int argc, char** argv);
