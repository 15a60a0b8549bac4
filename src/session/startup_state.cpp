// The run's settings from the command line and fernwartung.ini.
#include "session/startup_state.h"

#include "platform/state_reset.h"

#include <string>

StartupState startup;

namespace {
ResetRegistration resetStartup([] { startup = StartupState{}; });
}  // namespace

std::string portName(int portNumber) { return "COM" + std::to_string(portNumber); }
