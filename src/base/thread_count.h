// How many threads the calculation loops may use: the machine's cores, or what the user asks
// for in the environment variable EKVARA_THREADS (read once, at initialisation).
#pragma once

#include <cstdint>
#include <string>

namespace ekvara {

// The most threads a calculation ever uses.
constexpr int32_t max_worker_threads = 64;

// The cores of this process, 1 when the library cannot tell, at most max_worker_threads. On
// Linux the process's own CPU set counts (a host started under taskset or in a container with
// pinned cores gets no more threads than it has cores).
int32_t machine_threads();

// The thread count a setting of EKVARA_THREADS asks for: a whole number from 1 to
// max_worker_threads, blanks around it allowed; 1 keeps every calculation on the calling
// thread. Returns 0 for a value that is not such a number (the caller then uses the machine).
int32_t requested_threads(const std::string& setting);

// The threads for a new session: EKVARA_THREADS when it is set to a valid count, the machine's
// cores otherwise. `warning` receives a line for the user when the variable is set but not
// valid, and stays empty otherwise.
int32_t session_threads(std::string& warning);

}  // namespace ekvara
