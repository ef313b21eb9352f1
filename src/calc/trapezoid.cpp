#include "calc/trapezoid.h"

#include <cmath>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"

namespace ekvara {

namespace {

// Places `work` on the grid from the sample at or before t1 to two samples past t4, growing
// its storage only when it is too short.
void place_on_grid(const sim_state& st, double t1, double t4, signal& work) {
    const int32_t start = sample_index(t1, st.fs);
    const double n_exact = std::ceil((t4 - t1) * st.fs + 2);
    if (!fits_int32(n_exact)) throw host_error(msg::index_out_of_range);
    const int32_t n = static_cast<int32_t>(n_exact);
    if (work.data.size() < static_cast<std::size_t>(n)) work.data.resize(static_cast<std::size_t>(n));
    work.start = start;
    work.n = n;
}

}  // namespace

void trapezoid_running_integral(const sim_state& st, double a, double b, double t1, double t2,
                                double t3, double t4, double Ts, signal& work) {
    place_on_grid(st, t1, t4, work);
    const int32_t n = work.n;
    const int32_t start = work.start;

    // Quadratic ramps need both durations; a ramp of zero length degenerates the trapezoid
    // into a linear rise (a = 0) or a step (a = b = 0).
    const double u = (a != 0.0 && b != 0.0) ? 1.0 / (2.0 * a * b) : 0.0;
    const double v = (b != 0.0) ? 1.0 / b : 0.0;
    double* F = work.data.data();
    // The grid time is advanced by repeated addition, as the sample times are laid out. The
    // break times are ordered, so the pieces of F follow one another along the grid.
    double t = start * Ts;
    int32_t j = 0;
    for (; j < n && t < t1; ++j, t += Ts) F[j] = 0.0;
    for (; j < n && t < t2; ++j, t += Ts) F[j] = u * ((t - t1) * (t - t1));
    for (; j < n && t < t3; ++j, t += Ts) F[j] = (t - t2 + a / 2) * v;
    for (; j < n && t < t4; ++j, t += Ts) F[j] = 1 - u * ((t - t4) * (t - t4));
    for (; j < n; ++j) F[j] = 1.0;
}

void corner_trapezoid_running_integral(const sim_state& st, double t1, double t2, double t3,
                                       double t4, double Ts, signal& work) {
    place_on_grid(st, t1, t4, work);
    const int32_t n = work.n;
    // Unit area fixes the plateau: H ((t4 - t1) + (t3 - t2)) / 2 = 1. Each ramp is a
    // parabola in the integral that meets the plateau's straight line with the same slope,
    // so F is continuous however different the rise and the fall are. A ramp of zero length
    // is never entered; all four times equal make a unit step.
    const double span = (t4 - t1) + (t3 - t2);
    const double H = span > 0 ? 2 / span : 0.0;
    const double rise = t2 - t1, fall = t4 - t3;
    const double u_rise = rise > 0 ? H / (2 * rise) : 0.0;
    const double u_fall = fall > 0 ? H / (2 * fall) : 0.0;
    double* F = work.data.data();
    double t = work.start * Ts;
    int32_t j = 0;
    for (; j < n && t < t1; ++j, t += Ts) F[j] = 0.0;
    for (; j < n && t < t2; ++j, t += Ts) F[j] = u_rise * ((t - t1) * (t - t1));
    for (; j < n && t < t3; ++j, t += Ts) F[j] = H * (rise / 2 + (t - t2));
    for (; j < n && t < t4; ++j, t += Ts) F[j] = 1 - u_fall * ((t4 - t) * (t4 - t));
    for (; j < n; ++j) F[j] = 1.0;
}

}  // namespace ekvara
