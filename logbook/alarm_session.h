// What an alarm command is told of a session: environment variables with
// the session's facts and the session's text for its standard input. Text
// from the log (the device name comes from whoever called) is made
// harmless first; none of it ever becomes part of a command line.
#pragma once

#include "log_reader.h"

#include <string>
#include <utility>
#include <vector>

namespace logbook {

// The display lines of the panes that show an alarm (both lines of such a
// pane, as its last pass with the alarm had them), UTF-8, neutralised.
std::vector<std::string> alarmLines(const LogSession& session);

// FERNWARTUNG_DEVICE, _DATE, _TIME, _ALARMS (one line each), _PASSES,
// _END ("closed" or "cut off"), _LOG and _LINE (where its header is).
std::vector<std::pair<std::string, std::string>> alarmEnvironment(const LogSession& session);

// The session as the terminal logged it (header, passes, closing lines),
// in UTF-8 with LF line ends and control bytes made visible.
std::string sessionText(const LogSession& session);

}  // namespace logbook
