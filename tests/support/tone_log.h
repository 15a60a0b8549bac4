// Which tone patterns have played, for the tests: the console is silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ToneLog {
    std::vector<std::string> played;  // pattern names in order
    uint32_t totalLength = 0;         // sum of tone and pause lengths
};
// Cleared with every fresh program (virt::reset).
extern ToneLog toneLog;
