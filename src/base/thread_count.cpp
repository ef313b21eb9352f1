/*
 * Settles a session's thread count: a valid EKVARA_THREADS wins, otherwise the machine's count
 * stands, and either way the result lies between 1 and max_worker_threads.
 */
#include "base/thread_count.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace ekvara {

int32_t machine_threads() {
    unsigned n = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // When the query fails or the set is empty, n keeps the library's figure, which may be 0.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        n = static_cast<unsigned>(CPU_COUNT(&cores));
#endif
    if (n < 1) return 1;
    return n > static_cast<unsigned>(max_worker_threads) ? max_worker_threads : static_cast<int32_t>(n);
}

int32_t requested_threads(const std::string& setting) {
    const std::size_t first = setting.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const std::size_t last = setting.find_last_not_of(" \t");
    const std::string digits = setting.substr(first, last - first + 1);
    // This also keeps n at 99 or less, so the sum cannot overflow; "07" gives 7, but "007" is
    // refused.
    if (digits.size() > 2) return 0;  // no count of three digits is valid
    int32_t n = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        n = 10 * n + (ch - '0');
    }
    return n >= 1 && n <= max_worker_threads ? n : 0;
}

int32_t session_threads(std::string& warning) {
    warning.clear();
    const int32_t machine = machine_threads();
    const char* setting = std::getenv("EKVARA_THREADS");
    // A variable set to blanks is not unset: requested_threads returns 0 for it and the warning
    // follows.
    if (setting == nullptr) return machine;
    const int32_t asked = requested_threads(setting);
    if (asked > 0) return asked;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Warning: EKVARA_THREADS must be a whole number from 1 to %d; using %d threads\n",
                  max_worker_threads, machine);
    warning = line;
    return machine;
}

}  // namespace ekvara
