// Time in the simulator: milliseconds, passed in by whoever drives it.
#pragma once

#include <cstdint>
#include <limits>

namespace sim {

// "Nothing scheduled": the equipment waits for the terminal.
inline constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

}  // namespace sim
