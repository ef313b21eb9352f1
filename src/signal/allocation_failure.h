// The allocation-failure report shared by the signal module's own sources.
#pragma once

#include <cstdint>

#include "base/sim_state.h"

namespace ekvara {

// Prints the three lines of a failed signal allocation of n samples ("storage" when the record
// could not be had, "data storage" when its samples could not) and throws
// "Error: Not possible to allocate storage for signal". The accounting is not touched: nothing
// was allocated.
[[noreturn]] void signal_allocation_failed(const sim_state& st, int64_t n, bool record);

}  // namespace ekvara
