// Reading fernwartung.ini: four lines of fixed capacity, as a C text stream
// reads them (CR LF read as LF; a line longer than its capacity is split and
// its remainder read as the next line; a line end right after a full field
// still ends that line).
#pragma once

#include "session/startup_state.h"

#include <string>

enum class ConfigRead { Missing, Read, CloseFailed };

// Fills settings (and portNumber, pinCode) from the file at path. A file that
// cannot be opened leaves them at their start values.
ConfigRead readConfigFile(const std::string& path, StartupState& state);
