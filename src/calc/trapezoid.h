// The means of a rectangle's time trapezoid over the sampling intervals of the global grid.
#pragma once

#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// The trapezoid rises from 0 at t1 to 1/b at t2, stays there until t3 and falls to 0 at t4
// (s, t1 <= t2 <= t3 <= t4, ramps a <= b); its area is 1. Its running integral F(t), the
// integral from -inf to t, is taken at the grid times (start + j) Ts from start = floor(t1 fs)
// on, for n = ceil((t4 - t1) fs + 2) samples, so that its first differences are the
// trapezoid's means over the sample intervals. Adds (F_j - F_(j-1)) * weight * fs, with
// F_(-1) = 0, into sample start + j of `out`; differences that rounding at the grid edges
// would place outside `out` are rounding-level and dropped. The samples of `out` are sums
// started from +0 (never -0), so that adding a zero leaves them as they are. The grid times
// advance by repeated addition of Ts > 0. Non-finite times or indices outside 32 bits end
// the command with the field-calculation index error, before `out` is touched.
void add_trapezoid_means(const sim_state& st, double a, double b, double t1, double t2, double t3,
                         double t4, double Ts, double weight, signal& out);

// The same for a trapezoid whose rise (t1 to t2) and fall (t3 to t4) have lengths of their
// own, as the sorted arrival times of a rectangle's four corners give: plateau height
// H = 2 / ((t4 - t1) + (t3 - t2)), area 1, F continuous everywhere. Same grid and failures
// as above.
void add_corner_trapezoid_means(const sim_state& st, double t1, double t2, double t3, double t4,
                                double Ts, double weight, signal& out);

}  // namespace ekvara
