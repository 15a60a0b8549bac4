// Runs the whole program from its entry on the virtual backend.
#pragma once

#include <string>
#include <vector>

// The program's entry with the arguments (argv[0] is added); returns its
// exit code.
int runProgram(const std::vector<std::string>& args);
