// Rectangle spatial impulse response. Each small rectangle radiates a pulse of area
// weight / (2 pi r) that reaches the field point smeared over the spread of arrival times
// across its surface; the spread is modelled as a trapezoid whose ramps are the arrival-time
// differences across width and height. Integrating the trapezoid exactly over each sampling
// interval makes every output sample the mean of the response over that interval.
#include "calc/rect_response.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "calc/attenuation.h"
#include "calc/calc_common.h"
#include "calc/point_response.h"
#include "calc/trapezoid.h"

namespace ekvara {
namespace {

constexpr double two_pi = 2.0 * M_PI;

void require_finite(double t) {
    if (!std::isfinite(t)) throw host_error(msg::index_out_of_range);
}

// Break times from the centre's arrival time: the ramps are the arrival-time spreads across
// width and height, symmetric about t_arr.
rect_trapezoid normal_trapezoid(const sim_state& st, const rect_element& r, const rect_terms& k) {
    double a = std::fabs(r.width * k.dir_x / st.c);
    double b = std::fabs(r.height * k.dir_y / st.c);
    if (b < a) std::swap(a, b);
    rect_trapezoid z;
    z.a = a;
    z.b = b;
    z.t1 = k.t_arr - (a + b) / 2;
    z.t2 = z.t1 + a;
    z.t3 = z.t1 + b;
    z.t4 = z.t1 + a + b;
    require_finite(z.t1);
    require_finite(z.t4);
    return z;
}

// Break times from the sorted arrival times of the four corners: exact for tilted or
// strongly off-axis rectangles where the linear spread of the normal timing is too coarse.
rect_trapezoid accurate_trapezoid(const sim_state& st, const rect_element& r, const point3& P,
                                  double delay) {
    std::array<double, 4> s;
    for (int j = 0; j < 4; ++j) {
        s[j] = distance(r.corners[j], P) / st.c + delay + r.delay;
        require_finite(s[j]);
    }
    std::sort(s.begin(), s.end());
    rect_trapezoid z;
    z.t1 = s[0];
    z.t2 = s[1];
    z.t3 = s[2];
    z.t4 = s[3];
    z.a = s[1] - s[0];
    z.b = s[2] - s[0];
    return z;
}

// Adds the first differences of the running integral in `work`, times weight * fs, into
// `out` at their positions. Differences that rounding at the grid edges would place outside
// `out` are rounding-level and dropped.
void add_differences(const signal& work, double weight, double fs, signal& out) {
    const int64_t offset = static_cast<int64_t>(work.start) - out.start;
    const int64_t j_lo = std::max<int64_t>(0, -offset);
    const int64_t j_hi = std::min<int64_t>(work.n, static_cast<int64_t>(out.n) - offset);
    const double* F = work.data.data();
    double* y = out.data.data() + offset;
    for (int64_t j = j_lo; j < j_hi; ++j) {
        const double previous = j > 0 ? F[j - 1] : 0.0;
        y[j] += (F[j] - previous) * weight * fs;
    }
}

// Spherical spreading 1/(2 pi r) and the weight of the element; r belongs to the grid time
// one sample after each sample's own (the end of the interval it averages), with the
// focusing delay taken off. The soft baffle adds the obliquity z/r, attenuation exp(-att r).
void scale_element_signal(const sim_state& st, const aperture& ap, const point3& P, double delay,
                          double apo, signal& s) {
    const bool soft = ap.soft_baffle != 0;
    const bool attenuate = st.use_att != 0;
    for (int32_t j = 0; j < s.n; ++j) {
        const double t = static_cast<double>(static_cast<int64_t>(s.start) + j + 1) / st.fs;
        const double R = two_pi * st.c * (t - delay);
        double value = s.data[j] * apo / R;
        if (soft) value = value * P.z * two_pi / R;
        if (attenuate) value = value * std::exp(-st.att * db_to_neper * R / two_pi);
        s.data[j] = value;
    }
}

}  // namespace

void rect_point_terms(const sim_state& st, const std::vector<rect_element>& rects, double delay,
                      const point3& P, std::vector<rect_terms>& out) {
    out.resize(rects.size());
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const rect_element& r = rects[k];
        const double dist = distance(P, r.center);
        // The direction cosines divide by the distance: at the centre itself they have no value.
        if (dist == 0.0) throw host_error(msg::point_at_rect_centre);
        rect_terms& t = out[k];
        t.dir_x = (P.z - r.center.z) / dist * r.tan_xz + (P.x - r.center.x) / dist;
        t.dir_y = (P.z - r.center.z) / dist * r.tan_yz + (P.y - r.center.y) / dist;
        t.weight = r.apodization * r.width * r.height;
        t.t_arr = delay + dist / st.c + r.delay;
    }
}

signal_ptr element_rect_response(sim_state& st, const aperture& ap, const physical_element& el,
                                 const point3& P, double delay, double apo, bool accurate_timing,
                                 bool apply_own_excitation, rect_scratch& scratch) {
    if (el.rects.empty()) return nullptr;
    rect_point_terms(st, el.rects, delay, P, scratch.terms);

    std::vector<rect_trapezoid>& traps = scratch.traps;
    traps.resize(el.rects.size());
    double t_min = 0.0;
    double t_max = 0.0;
    for (std::size_t k = 0; k < el.rects.size(); ++k) {
        traps[k] = accurate_timing ? accurate_trapezoid(st, el.rects[k], P, delay)
                                   : normal_trapezoid(st, el.rects[k], scratch.terms[k]);
        if (k == 0 || traps[k].t1 < t_min) t_min = traps[k].t1;
        if (k == 0 || traps[k].t4 > t_max) t_max = traps[k].t4;
    }

    // The element signal spans the grid from before the earliest to after the latest break
    // time, with room for the integral's leading and trailing samples.
    const double Ts = 1 / st.fs;
    const double ts = std::floor(t_min * st.fs) * Ts;
    const double te = std::ceil(t_max * st.fs) * Ts;
    const int32_t n = truncated_int32((te - ts) * st.fs + 3, msg::index_out_of_range);
    const int32_t start = sample_index(ts, st.fs);
    signal_ptr out = new_signal(st, n, start);
    signal_ptr work = new_signal(st, n, start);

    for (std::size_t k = 0; k < el.rects.size(); ++k) {
        const rect_trapezoid& z = traps[k];
        trapezoid_running_integral(st, z.a, z.b, z.t1, z.t2, z.t3, z.t4, Ts, *work);
        add_differences(*work, scratch.terms[k].weight, st.fs, *out);
    }

    scale_element_signal(st, ap, P, delay, apo, *out);
    if (apply_own_excitation && el.own_excitation && el.excitation)
        out = convolve_direct(st, *out, *el.excitation);
    work.reset();  // released after the element signal is final, as the debug report shows it
    return out;
}

signal_ptr rect_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                  rect_scratch& scratch) {
    element_delays_and_apodization(st, ap, P, scratch.delays, scratch.apods);
    const bool accurate = st.accurate_time_calc != 0;
    const bool own_excitation = st.calc_kind > 0;
    signal_ptr sum;
    for (int32_t i = 0; i < ap.n_physical(); ++i) {
        const physical_element& el = ap.physical[i];
        const double apo = scratch.apods[i];
        if (apo == 0.0 || el.rects.empty()) continue;
        accumulate(st, sum, element_rect_response(st, ap, el, P, scratch.delays[i], apo, accurate,
                                                  own_excitation, scratch));
    }
    return sum;
}

}  // namespace ekvara
