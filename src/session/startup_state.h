// What the command line and fernwartung.ini set for the whole run: the
// connection settings, the port, the pin and the paths of the files. Start-up
// fills it; the connection, the dialogues and the log file read it.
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
