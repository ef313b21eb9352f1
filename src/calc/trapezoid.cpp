#include "calc/trapezoid.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"

namespace ekvara {

namespace {

// The running integral of the symmetric trapezoid: quadratic ramps of the durations a and b,
// a straight line between them. A ramp of zero length degenerates the trapezoid into a
// linear rise (a = 0) or a step (a = b = 0).
struct trapezoid_integral {
    double t1, t2, t3, t4, a, u, v;
    trapezoid_integral(double a_, double b, double t1_, double t2_, double t3_, double t4_)
        : t1(t1_), t2(t2_), t3(t3_), t4(t4_), a(a_),
          u((a_ != 0.0 && b != 0.0) ? 1.0 / (2.0 * a_ * b) : 0.0), v((b != 0.0) ? 1.0 / b : 0.0) {}
    double operator()(double t) const {
        if (t < t1) return 0.0;
        if (t < t2) return u * ((t - t1) * (t - t1));
        if (t < t3) return (t - t2 + a / 2) * v;
        if (t < t4) return 1 - u * ((t - t4) * (t - t4));
        return 1.0;
    }
};

// The running integral of the trapezoid of uneven rise and fall. Unit area fixes the plateau:
// H ((t4 - t1) + (t3 - t2)) / 2 = 1. Each ramp is a parabola in the integral that meets the
// plateau's straight line with the same slope, so F is continuous however different the rise
// and the fall are. A ramp of zero length is never entered; all four times equal make a unit
// step.
struct corner_trapezoid_integral {
    double t1, t2, t3, t4, H, rise, u_rise, u_fall;
    corner_trapezoid_integral(double t1_, double t2_, double t3_, double t4_) : t1(t1_), t2(t2_), t3(t3_), t4(t4_) {
        const double span = (t4 - t1) + (t3 - t2);
        H = span > 0 ? 2 / span : 0.0;
        rise = t2 - t1;
        const double fall = t4 - t3;
        u_rise = rise > 0 ? H / (2 * rise) : 0.0;
        u_fall = fall > 0 ? H / (2 * fall) : 0.0;
    }
    double operator()(double t) const {
        if (t < t1) return 0.0;
        if (t < t2) return u_rise * ((t - t1) * (t - t1));
        if (t < t3) return H * (rise / 2 + (t - t2));
        if (t < t4) return 1 - u_fall * ((t4 - t) * (t4 - t));
        return 1.0;
    }
};

// Walks the grid from the sample at or before t1 to two samples past t4 and adds the first
// differences of F into `out`. The grid time is advanced by repeated addition, as the sample
// times are laid out; as it never decreases and the break times are ordered, the piece that
// F(t) chooses is the one the grid has reached.
template <typename integral>
void add_interval_means(const sim_state& st, double t1, double t4, double Ts, double weight,
                        const integral& F, signal& out) {
    const int32_t start = sample_index(t1, st.fs);
    const double n_exact = std::ceil((t4 - t1) * st.fs + 2);
    if (!fits_int32(n_exact)) fail_index_out_of_range();
    const int64_t n = static_cast<int64_t>(n_exact);
    const int64_t offset = static_cast<int64_t>(start) - out.start;
    const int64_t j_lo = std::max<int64_t>(0, -offset);
    const int64_t j_hi = std::min<int64_t>(n, static_cast<int64_t>(out.n) - offset);
    const double fs = st.fs;
    double* y = out.data.data();
    double t = start * Ts;
    double previous = 0.0;
    int64_t j = 0;
    // A difference of zero times a finite weight adds a zero, which leaves a sample as it is:
    // before t1, where F is 0, and after the first sample at or past t4, from where F stays 1,
    // there is then nothing to add.
    const bool finite_weight = std::isfinite(weight);
    if (finite_weight)
        while (j < j_hi && t < t1) ++j, t += Ts;
    for (; j < j_hi; ++j, t += Ts) {
        const double value = F(t);
        if (j >= j_lo) y[offset + j] += (value - previous) * weight * fs;
        previous = value;
        if (finite_weight && !(t < t4)) break;
    }
}

}  // namespace

void add_trapezoid_means(const sim_state& st, double a, double b, double t1, double t2, double t3,
                         double t4, double Ts, double weight, signal& out) {
    add_interval_means(st, t1, t4, Ts, weight, trapezoid_integral(a, b, t1, t2, t3, t4), out);
}

void add_corner_trapezoid_means(const sim_state& st, double t1, double t2, double t3, double t4,
                                double Ts, double weight, signal& out) {
    add_interval_means(st, t1, t4, Ts, weight, corner_trapezoid_integral(t1, t2, t3, t4), out);
}

}  // namespace ekvara
