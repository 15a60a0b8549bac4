// Two records side by side: the settings whose shown value differs, and
// warnings when the records come from different models or firmware.
#pragma once

#include "record_file.h"

#include <string>
#include <vector>

namespace record {

struct Difference {
    std::string path;
    std::string before;  // NOT_PRESENT when only the second record has it
    std::string after;   // NOT_PRESENT when only the first record has it
};
inline constexpr const char* NOT_PRESENT = "(nicht vorhanden)";

// In the first record's order, then the settings only the second one has.
std::vector<Difference> differences(const SettingsRecord& before, const SettingsRecord& after);
std::vector<std::string> comparisonWarnings(const SettingsRecord& before, const SettingsRecord& after);
// "Filter > Filterzeiten > P2: ... -> ..."
std::string differenceLine(const Difference& d);

}  // namespace record
