// The running integral of a rectangle's time trapezoid, sampled on the global grid.
#pragma once

#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// The trapezoid rises from 0 at t1 to 1/b at t2, stays there until t3 and falls to 0 at t4
// (s, t1 <= t2 <= t3 <= t4, ramps a <= b); its area is 1. Writes F(t), its integral from
// -inf to t, into `work` at the grid times (start + j) Ts from start = floor(t1 fs) on, for
// n = ceil((t4 - t1) fs + 2) samples, so the first differences of `work` are the
// trapezoid's means over the sample intervals. Sets work.start and work.n; grows work.data
// only when it is shorter than n. Non-finite times or indices outside 32 bits end the
// command with the field-calculation index error.
void trapezoid_running_integral(const sim_state& st, double a, double b, double t1, double t2,
                                double t3, double t4, double Ts, signal& work);

// The same for a trapezoid whose rise (t1 to t2) and fall (t3 to t4) have lengths of their
// own, as the sorted arrival times of a rectangle's four corners give: plateau height
// H = 2 / ((t4 - t1) + (t3 - t2)), area 1, F continuous everywhere. Same grid, storage and
// failures as above.
void corner_trapezoid_running_integral(const sim_state& st, double t1, double t2, double t3,
                                       double t4, double Ts, signal& work);

}  // namespace ekvara
