#include "calc/trapezoid.h"

#include <cmath>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"

namespace ekvara {

void trapezoid_running_integral(const sim_state& st, double a, double b, double t1, double t2,
                                double t3, double t4, double Ts, signal& work) {
    const int32_t start = sample_index(t1, st.fs);
    const double n_exact = std::ceil((t4 - t1) * st.fs + 2);
    if (!fits_int32(n_exact)) throw host_error(msg::index_out_of_range);
    const int32_t n = static_cast<int32_t>(n_exact);
    if (work.data.size() < static_cast<std::size_t>(n)) work.data.resize(static_cast<std::size_t>(n));
    work.start = start;
    work.n = n;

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

}  // namespace ekvara
