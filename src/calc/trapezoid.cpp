#include "calc/trapezoid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"

namespace ekvara {

namespace {

// The running integral of the symmetric trapezoid: quadratic ramps of the durations a and b,
// a straight line between them, with u = 1 / (2 a b) and v = 1 / b (zero for a ramp of zero
// length). A ramp of zero length degenerates the trapezoid into a linear rise (a = 0) or a
// step (a = b = 0).
struct trapezoid_integral {
    double t1, t2, t3, t4, a, u, v;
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

// The first grid sample of a trapezoid, floor(t1 fs), and its sample count,
// ceil((t4 - t1) fs + 2), both still as doubles (checked where they are used).
inline double first_sample(double t1, double fs) { return std::floor(t1 * fs); }
inline double sample_count(double t1, double t4, double fs) { return std::ceil((t4 - t1) * fs + 2); }

// Walks the grid from sample `first` for `count` samples (to two samples past t4) and adds
// the first differences of F into `out`. The grid time is advanced by repeated addition, as
// the sample times are laid out; as it never decreases and the break times are ordered, the
// piece that F(t) chooses is the one the grid has reached.
template <typename integral>
void add_interval_means(double first, double count, double t1, double t4, double fs, double Ts,
                        double weight, const integral& F, signal& out) {
    if (!fits_int32(first) || !fits_int32(count)) fail_index_out_of_range();
    const int32_t start = static_cast<int32_t>(first);
    const int64_t n = static_cast<int64_t>(count);
    const int64_t offset = static_cast<int64_t>(start) - out.start;
    const int64_t j_lo = std::max<int64_t>(0, -offset);
    const int64_t j_hi = std::min<int64_t>(n, static_cast<int64_t>(out.n) - offset);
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

// Four doubles, which the compiler keeps in two SSE2 registers or one AVX register.
typedef double four_doubles __attribute__((vector_size(32)));

// F of the symmetric trapezoid at four grid times at once: every lane takes the piece that
// F(t) takes, computed from the same operands in the same order.
__attribute__((always_inline)) inline void trapezoid_values(const trapezoid_integral& F,
                                                            const four_doubles& t, four_doubles& out) {
    const four_doubles zero = {0.0, 0.0, 0.0, 0.0};
    const four_doubles one = {1.0, 1.0, 1.0, 1.0};
    const four_doubles from_t1 = t - F.t1;
    const four_doubles from_t4 = t - F.t4;
    const four_doubles rise = F.u * (from_t1 * from_t1);
    const four_doubles plateau = (t - F.t2 + F.a / 2) * F.v;
    const four_doubles fall = 1 - F.u * (from_t4 * from_t4);
    four_doubles value = t < F.t4 ? fall : one;
    value = t < F.t3 ? plateau : value;
    value = t < F.t2 ? rise : value;
    out = t < F.t1 ? zero : value;
}

// add_interval_means for the symmetric trapezoid, four samples at a time. With a finite
// weight the zeros that the plain loop skips after the first sample at or past t4 may as well
// be added: they leave the samples as they are. Each sample still gets one addition per
// trapezoid, in trapezoid order. A non-finite weight, or a grid that starts before `out`
// (rounding at its edge), takes the plain loop.
__attribute__((always_inline)) inline void add_trapezoid_means_by_four(
    double first, double count, double fs, double Ts, double weight, const trapezoid_integral& F,
    signal& out) {
    if (!fits_int32(first) || !fits_int32(count)) fail_index_out_of_range();
    const int32_t start = static_cast<int32_t>(first);
    const int64_t n = static_cast<int64_t>(count);
    const int64_t offset = static_cast<int64_t>(start) - out.start;
    const int64_t j_hi = std::min<int64_t>(n, static_cast<int64_t>(out.n) - offset);
    if (offset < 0 || !std::isfinite(weight)) {
        add_interval_means(first, count, F.t1, F.t4, fs, Ts, weight, F, out);
        return;
    }
    double* y = out.data.data() + offset;
    double t = start * Ts;
    double previous = 0.0;
    int64_t j = 0;
    // The samples before t1 (the first, as a rule) add zeros: the blocks start after them.
    while (j < j_hi && t < F.t1) ++j, t += Ts;
    for (; j < j_hi; j += 4) {
        four_doubles times;
        times[0] = t;
        times[1] = times[0] + Ts;
        times[2] = times[1] + Ts;
        times[3] = times[2] + Ts;
        t = times[3] + Ts;
        four_doubles value;
        trapezoid_values(F, times, value);
        const four_doubles before = {previous, value[0], value[1], value[2]};
        const four_doubles add = (value - before) * weight * fs;
        previous = value[3];
        // One sample at a time, so that the next trapezoid reads back what this one wrote.
        const int64_t left = j_hi - j;
        y[j] += add[0];
        if (left > 1) y[j + 1] += add[1];
        if (left > 2) y[j + 2] += add[2];
        if (left > 3) y[j + 3] += add[3];
        // From the first sample at or past t4 on, F stays 1.
        if (!(times[3] < F.t4)) break;
    }
}

// The trapezoids of a batch, in order.
EKVARA_SIMD_CLONES
void add_trapezoid_batch(const trapezoid_columns& z, const double* weight, double fs, double Ts,
                         signal& out) {
    for (std::size_t k = 0; k < z.size(); ++k) {
        const trapezoid_integral F{z.t1[k], z.t2[k], z.t3[k], z.t4[k], z.a[k], z.u[k], z.v[k]};
        add_trapezoid_means_by_four(z.first[k], z.count[k], fs, Ts, weight[k], F, out);
    }
}

// The heights of the ramps' parabolas and of the plateau's line, u = 1 / (2 a b) and v = 1 / b,
// zero for a ramp of zero length.
inline double parabola_height(double a, double b) { return (a != 0.0 && b != 0.0) ? 1.0 / (2.0 * a * b) : 0.0; }
inline double plateau_height(double b) { return b != 0.0 ? 1.0 / b : 0.0; }

// The set-up of every trapezoid's integral; the heights four trapezoids at a time, each lane
// with the operations of one trapezoid alone: a zero height as 1 / inf.
EKVARA_SIMD_CLONES
void set_up_integrals(trapezoid_columns& z, double fs) {
    const std::size_t n = z.size();
    const four_doubles none = {INFINITY, INFINITY, INFINITY, INFINITY};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        four_doubles a, b;
        std::memcpy(&a, &z.a[k], sizeof a);
        std::memcpy(&b, &z.b[k], sizeof b);
        const four_doubles u = 1.0 / (((a != 0.0) & (b != 0.0)) ? 2.0 * a * b : none);
        const four_doubles v = 1.0 / (b != 0.0 ? b : none);
        std::memcpy(&z.u[k], &u, sizeof u);
        std::memcpy(&z.v[k], &v, sizeof v);
    }
    for (; k < n; ++k) {
        z.u[k] = parabola_height(z.a[k], z.b[k]);
        z.v[k] = plateau_height(z.b[k]);
    }
    for (k = 0; k < n; ++k) {
        z.first[k] = first_sample(z.t1[k], fs);
        z.count[k] = sample_count(z.t1[k], z.t4[k], fs);
    }
}

}  // namespace

void trapezoid_columns::resize(std::size_t n) {
    for (std::vector<double>* c : {&a, &b, &t1, &t2, &t3, &t4, &u, &v, &first, &count}) c->resize(n);
}

void add_trapezoid_means(const sim_state& st, trapezoid_columns& z, const double* weight, double Ts,
                         signal& out) {
    set_up_integrals(z, st.fs);
    add_trapezoid_batch(z, weight, st.fs, Ts, out);
}

void add_trapezoid_means(const sim_state& st, double a, double b, double t1, double t2, double t3,
                         double t4, double Ts, double weight, signal& out) {
    trapezoid_columns z;
    z.resize(1);
    z.a[0] = a;
    z.b[0] = b;
    z.t1[0] = t1;
    z.t2[0] = t2;
    z.t3[0] = t3;
    z.t4[0] = t4;
    add_trapezoid_means(st, z, &weight, Ts, out);
}

void add_corner_trapezoid_means(const sim_state& st, double t1, double t2, double t3, double t4,
                                double Ts, double weight, signal& out) {
    add_interval_means(first_sample(t1, st.fs), sample_count(t1, t4, st.fs), t1, t4, st.fs, Ts, weight,
                       corner_trapezoid_integral(t1, t2, t3, t4), out);
}

}  // namespace ekvara
