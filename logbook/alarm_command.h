// Running the command a service office gave for alarms: an argument vector
// executed directly (no shell ever sees log text), the session handed over
// in environment variables and on standard input, and a time limit.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace logbook {

struct CommandRun {
    std::vector<std::string> argv;                            // argv[0] is looked up in PATH
    std::vector<std::pair<std::string, std::string>> environment;  // added to ours
    std::string input;                                        // its standard input, then end of file
    int timeLimitMs = 60000;
    int graceMs = 5000;  // from SIGTERM to SIGKILL once the limit has passed
};

struct CommandOutcome {
    enum class Kind { Succeeded, Failed, Stopped, NotStarted } kind = Kind::NotStarted;
    std::string text;  // "exit status 3", "killed by signal 9", "No such file or directory"
};

// Runs it in a process group of its own (so what it starts is stopped with
// it), its standard output joined to our standard error; waits until it
// ends or its time limit has passed, then stops the whole group.
CommandOutcome runCommand(const CommandRun& run);

}  // namespace logbook
