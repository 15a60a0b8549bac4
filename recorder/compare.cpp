// Comparing two records setting by setting.
#include "compare.h"

#include <map>

namespace record {

std::vector<Difference> differences(const SettingsRecord& before, const SettingsRecord& after) {
    // A path that a hand-edited record holds twice pairs up by occurrence.
    std::map<std::string, std::vector<const Setting*>> later;
    // Each path maps to pointers to its settings in after, in record order; they stay valid only
    // while after is unchanged.
    for (const Setting& s : after.settings) later[s.path].push_back(&s);
    std::map<std::string, size_t> seen;
    std::vector<Difference> out;
    for (const Setting& s : before.settings) {
        // n counts earlier occurrences of this path in before, so the nth one pairs with the nth
        // in after: a path twice before and once after reports its second occurrence as not
        // present afterwards.
        const size_t n = seen[s.path]++;
        const auto it = later.find(s.path);
        if (it == later.end() || n >= it->second.size()) out.push_back({s.path, s.value, NOT_PRESENT});
        else if (it->second[n]->value != s.value) out.push_back({s.path, s.value, it->second[n]->value});
    }
    std::map<std::string, size_t> counted;
    // seen[path] is 0 for a path that before lacks, so every occurrence in after beyond the count
    // in before is reported as only in the second record.
    for (const Setting& s : after.settings)
        if (counted[s.path]++ >= seen[s.path]) out.push_back({s.path, NOT_PRESENT, s.value});
    return out;
}

std::vector<std::string> comparisonWarnings(const SettingsRecord& before, const SettingsRecord& after) {
    std::vector<std::string> out;
    // The model as its number plus a space and its name when modelName knows one, otherwise the
    // number alone.
    auto model = [](int m) {
        const std::string name = modelName(m);
        return std::to_string(m) + (name.empty() ? "" : " " + name);
    };
    if (before.model != after.model)
        out.push_back("Achtung: verschiedene Modelle (" + model(before.model) + " / " + model(after.model) + ")");
    if (before.firmware != after.firmware)
        out.push_back("Achtung: verschiedene Firmware (" + std::to_string(before.firmware) + " / " +
                      std::to_string(after.firmware) + ")");
    return out;
}

std::string differenceLine(const Difference& d) { return d.path + ": " + d.before + " -> " + d.after; }

}  // namespace record
