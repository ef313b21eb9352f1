// Progress and timing reports of long calculations, on the host's seconds clock.
#pragma once

#include <cstdint>

#include "base/sim_state.h"

namespace ekvara {

struct progress_clock {
    long long t_start = 0;
    long long t_now = 0;
    long long t_last = 0;
    int estimated = 0;
};

// The clock at the start of a calculation.
progress_clock start_progress(const sim_state& st);

// After item i (from 0) of total: the one-time estimate and the progress lines.
void progress_report(const sim_state& st, progress_clock& clock, int64_t i, int64_t total);

// "\n %d seconds used for the calculation" + `blanks` blanks + "\n" when show_times is set and
// more than one second has passed.
void time_used_report(const sim_state& st, const progress_clock& clock, int blanks);

}  // namespace ekvara
