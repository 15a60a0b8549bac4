// Logs read for their alarms: each file once, from where the last run
// stopped, or one log followed as it grows (as tail -F does: it survives
// the file being rotated, truncated or created later). Each session is
// reported on standard output as a line of the table once it has ended,
// each alarm session is announced on standard error and, when a command is
// given, the command is run for it.
#pragma once

#include "reports.h"

#include <string>
#include <vector>

namespace logbook {

struct AlarmOptions {
    std::vector<std::string> command;  // empty: report only
    Selection selection;
    int timeLimitMs = 60000;  // for one run of the command
    // A session still open after this long without a new line is taken as
    // cut off (the program was stopped during a call).
    int quietMs = 300000;
};

// Each file once; with a command, only what its state file does not yet
// count as handled. The exit status: 0, or 1 when something was skipped or
// a command failed, 3 when standard output could not be written.
int alarmPass(const std::vector<std::string>& files, const AlarmOptions& options);

// Follows the log at path until SIGTERM, SIGINT or SIGHUP. The exit
// status: 0, or 3 when standard output could not be written.
int followLog(const std::string& path, const AlarmOptions& options);

}  // namespace logbook
