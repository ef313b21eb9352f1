// The means of a rectangle's time trapezoid over the sampling intervals of the global grid.
#pragma once

#include <cstddef>
#include <vector>

#include "base/sim_state.h"
#include "base/simd_clones.h"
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

// The symmetric trapezoids of several rectangles, one array per quantity (ramps a <= b, break
// times t1 ... t4), and room for the set-up of their integrals: the heights of the ramps'
// parabolas u = 1 / (2 a b) and of the plateau's line v = 1 / b, the first grid sample
// floor(t1 fs) and the sample count ceil((t4 - t1) fs + 2).
struct trapezoid_columns {
    std::vector<double> a, b, t1, t2, t3, t4;
    std::vector<double> u, v, first, count;
    std::size_t size() const { return t1.size(); }
    void resize(std::size_t n);
};

// Adds the means of trapezoids 0, 1, ... of `z` into `out`, one after the other, trapezoid k
// weighted by weight[k]: what the call above does for each in turn, bit for bit, with the
// set-up of every integral done first, several trapezoids at a time. Fails as above.
void add_trapezoid_means(const sim_state& st, trapezoid_columns& z, const double* weight, double Ts,
                         signal& out);

// The same for a trapezoid whose rise (t1 to t2) and fall (t3 to t4) have lengths of their
// own, as the sorted arrival times of a rectangle's four corners give: plateau height
// H = 2 / ((t4 - t1) + (t3 - t2)), area 1, F continuous everywhere. Same grid and failures
// as above.
void add_corner_trapezoid_means(const sim_state& st, double t1, double t2, double t3, double t4,
                                double Ts, double weight, signal& out);

}  // namespace ekvara
