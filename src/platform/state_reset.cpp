// Registry of the units' state resets.
#include "platform/state_reset.h"

#include <vector>

namespace {
std::vector<StateReset>& registry() {
    static std::vector<StateReset> resets;
    return resets;
}
}  // namespace

ResetRegistration::ResetRegistration(StateReset reset) { registry().push_back(reset); }

void resetProgramState() {
    for (StateReset reset : registry()) reset();
}
