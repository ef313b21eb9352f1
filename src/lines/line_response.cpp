// The response of a line element, stepped along the sample grid. Between two discontinuity
// times the inside angle is smooth, so every integral is taken over a piece that ends at a
// sample time or at a discontinuity time; the first integral after a discontinuity rebuilds
// the list of inside arcs.
#include "lines/line_response.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "aperture/report_text.h"
#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "base/print.h"
#include "triangle/element_sum.h"
#include "triangle/romberg.h"

namespace ekvara {
namespace {

void require_finite(double t) {
    if (!std::isfinite(t)) throw host_error(msg::index_out_of_range);
}

// What the integration could not converge on: the arcs and the circle at that moment.
void print_solution(const sim_state& st, const line_element& el, const line_solution& sol, bool rebuild) {
    host_printf(st, "Number of times %d, number of angles %d \n", sol.n_times(), sol.n_angles);
    host_printf(st, "First time in solution %e, last time in solution %e \n", sol.times.front(), sol.times.back());
    host_printf(st, "Discontinuity %d \n", rebuild ? 1 : 0);
    for (int32_t k = 0; k < sol.n_angles; ++k) {
        const crossing_entry& e = sol.entries[static_cast<std::size_t>(sol.order[k])];
        host_printf(st, "Line %d, angle: %10.6f, include forward %d\n", e.line,
                    sol.angles[k] * 0.3183098861837907 * 180.0, e.include_forward);
    }
    host_printf(st, "Radius of circle: %10.6f mm \n", sol.radius * 1000.0);
    print_line_crossings(st, el);
}

// The integral of the inside angle over [a, b] (s * rad).
double inside_angle_integral(const sim_state& st, const line_element& el, line_solution& sol, double a, double b,
                             bool rebuild) {
    const romberg_result r = romberg_integral(
        st, romberg_variant::line, [&](double t, bool mode) { return sum_solution(el, sol, t, mode); }, a, b,
        rebuild);
    if (!r.converged) print_solution(st, el, sol, rebuild);
    return r.value;
}

}  // namespace

point3 to_element_frame(const point3& P, const line_element& el) {
    const double x1 = P.x * el.cos_x - P.z * el.sin_x;
    const double z1 = P.z * el.cos_x + P.x * el.sin_x;
    const double y2 = P.y * el.cos_y - z1 * el.sin_y;
    const double z2 = z1 * el.cos_y + P.y * el.sin_y;
    return point3{x1, y2, z2 - el.zc};
}

signal_ptr line_element_response(sim_state& st, const point3& P, const line_element& el, double t_d,
                                 line_solution& sol) {
    const point3 q = to_element_frame(P, el);
    const double h = q.z;
    build_solution(st, el, q.x, q.y, h, sol);
    // The stepping needs a first time and a following one; with fewer the element has
    // nothing the circle could sweep.
    const int32_t n_times = sol.n_times();
    if (n_times < 2) return nullptr;

    const double fs = st.fs;
    const double c = st.c;
    const double Ts = 1 / fs;
    const double t_first = sol.times[0];
    const double t_last = sol.times[static_cast<std::size_t>(n_times - 1)];
    require_finite(t_d);
    // About two samples before the first arrival, on the grid; the delay moves the signal by
    // whole samples, rounded to the nearest.
    const double t_start = (std::floor((t_first - Ts + t_d) * fs - 1) - std::floor(t_d * fs - 1)) * Ts;
    require_finite(t_start);
    const int32_t start = rounded_int32((t_start + t_d) * fs, msg::index_out_of_range);
    const double n_samples = std::floor((t_last + Ts - t_start) * fs) + 3;
    if (!fits_int32(n_samples)) throw host_error(msg::index_out_of_range);
    const int32_t N = static_cast<int32_t>(n_samples);
    signal_ptr out = new_signal(st, N, start);
    double* sample = out->data.data();

    // Sample i holds the running integral Phi up to T = t_start + (i - 1/2) Ts.
    const double abs_h = std::fabs(h);
    double T = t_start - Ts / 2;
    double last = T - Ts;
    double next = t_first;
    int32_t k = 0;
    bool first = true;
    bool rebuild = false;
    double phi = 0.0;
    int32_t i = 0;
    // Every write stays below N, with the last place kept for the final value (the grid
    // arithmetic above leaves room; the test only guards against times that drift off it).
    for (;;) {
        if (c * T < abs_h) {
            // The wave has not reached the element's plane yet.
            if (i >= N - 1) break;
            sample[i++] = 0.0;
            last = T;
            T = T + Ts;
        } else if (T > next) {
            // A discontinuity time lies before T: integrate up to it, and rebuild after it.
            if (first) {
                first = false;
                rebuild = true;
                last = next;
                ++k;
                next = sol.times[static_cast<std::size_t>(k)];
            } else if (k < n_times) {
                phi = phi + inside_angle_integral(st, el, sol, last, next, rebuild);
                last = next;
                ++k;
                if (k < n_times) next = sol.times[static_cast<std::size_t>(k)];
                rebuild = true;
            } else {
                break;
            }
        } else {
            if (!first) {
                phi = phi + inside_angle_integral(st, el, sol, last, T, rebuild);
                rebuild = false;
            }
            if (i >= N - 1) break;
            sample[i++] = phi;
            last = T;
            T = T + Ts;
        }
    }
    sample[i] = phi;
    // First differences are the means over the sampling intervals; c/(2 pi) turns the angle
    // into the response.
    for (int32_t j = 0; j < i; ++j)
        sample[j] = (sample[j + 1] - sample[j]) * fs * el.apodization * 0.15915494309189535 * c;
    return out;
}

signal_ptr line_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                  const std::vector<double>& delays, const std::vector<double>& apods,
                                  line_solution& sol) {
    return element_kind_sum(
        st, ap, P, delays, apods,
        [](const physical_element& pe) -> const std::vector<line_element>& { return pe.line_elements; },
        [&](const line_element& el, double delay) { return line_element_response(st, P, el, delay + el.delay, sol); });
}

}  // namespace ekvara
