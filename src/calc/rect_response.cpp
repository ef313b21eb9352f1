// Rectangle spatial impulse response. Each small rectangle radiates a pulse of area
// weight / (2 pi r) that reaches the field point smeared over the spread of arrival times
// across its surface; the spread is modelled as a trapezoid whose ramps are the arrival-time
// differences across width and height. Integrating the trapezoid exactly over each sampling
// interval makes every output sample the mean of the response over that interval.
#include "calc/rect_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "calc/attenuation.h"
#include "calc/calc_common.h"
#include "calc/nearest_distance.h"
#include "calc/point_response.h"
#include "calc/trapezoid.h"

namespace ekvara {
namespace {

constexpr double two_pi = 2.0 * M_PI;

inline void require_finite(double t) {
    if (!std::isfinite(t)) fail_index_out_of_range();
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
// Rise and fall then differ in length, so the trapezoid is integrated as such.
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

// 2 pi times the path length from the element that belongs to sample j of a signal starting
// at `start`: c (t - delay) at the grid time t one sample after the sample's own (the end of
// the interval after the one it averages), with the focusing delay taken off. `sample` is
// start + j + 1, in any integer type whose conversion is exact.
template <typename integer>
double spreading_length(const sim_state& st, integer sample, double delay) {
    const double t = static_cast<double>(sample) / st.fs;
    return two_pi * st.c * (t - delay);
}

// Spherical spreading 1/(2 pi r) and the weight of the element, r from spreading_length but
// never below `min_length` (2 pi times a path). The soft baffle adds the obliquity z/r,
// attenuation exp(-att r).
void scale_element_signal(const sim_state& st, const aperture& ap, const point3& P, double delay,
                          double apo, double min_length, signal& s) {
    const bool soft = ap.soft_baffle != 0;
    const bool attenuate = st.use_att != 0;
    double* x = s.data.data();
    const int64_t first = static_cast<int64_t>(s.start) + 1;
    if (!soft && !attenuate && first + s.n <= INT32_MAX) {
        // Sample numbers of 32 bits, which the compiler converts several at a time.
        const int32_t first32 = static_cast<int32_t>(first);
        for (int32_t j = 0; j < s.n; ++j) {
            double R = spreading_length(st, first32 + j, delay);
            R = R < min_length ? min_length : R;
            x[j] = x[j] * apo / R;
        }
        return;
    }
    for (int32_t j = 0; j < s.n; ++j) {
        double R = spreading_length(st, first + j, delay);
        if (R < min_length) R = min_length;
        double value = x[j] * apo / R;
        if (soft) value = value * P.z * two_pi / R;
        if (attenuate) value = value * std::exp(-st.att * db_to_neper * R / two_pi);
        x[j] = value;
    }
}

// Close to a rectangle that is large next to its distance, the linear spread of the normal
// timing starts the trapezoid before any part of the rectangle can be heard, even before the
// focusing delay, where the path length of the spreading is zero or negative. The trapezoid
// is then stretched, keeping its shape and unit area, over the rectangle's true arrival
// times: from its nearest point (inside, on an edge or at a corner) to its farthest corner.
// Returns the nearest distance (m).
double span_true_arrival_times(const sim_state& st, const rect_element& r, const point3& P,
                               double delay, rect_trapezoid& z) {
    const double nearest = nearest_distance(r, P);
    const double t_near = delay + r.delay + nearest / st.c;
    if (!(z.t1 < t_near)) return nearest;
    if (!(z.t4 > z.t1)) {
        // All of it arrives at once (seen along its normal): one step, when it can be heard.
        z = rect_trapezoid{0.0, 0.0, t_near, t_near, t_near, t_near};
        return nearest;
    }
    double farthest = 0.0;
    for (const point3& q : r.corners) farthest = std::max(farthest, distance(q, P));
    const double t_far = delay + r.delay + farthest / st.c;
    const double s = (t_far - t_near) / (z.t4 - z.t1);
    z.t2 = t_near + (z.t2 - z.t1) * s;
    z.t3 = t_near + (z.t3 - z.t1) * s;
    z.t4 = t_near + (z.t4 - z.t1) * s;
    z.t1 = t_near;
    z.a = z.a * s;
    z.b = z.b * s;
    require_finite(z.t4);
    return nearest;
}

// The grid span of an element signal: from before the earliest to after the latest break
// time, with room for the integrals' leading and trailing samples.
struct element_span {
    int32_t start = 0;
    int32_t n = 0;
};

element_span span_of(const sim_state& st, const std::vector<rect_trapezoid>& traps) {
    double t_min = 0.0;
    double t_max = 0.0;
    for (std::size_t k = 0; k < traps.size(); ++k) {
        if (k == 0 || traps[k].t1 < t_min) t_min = traps[k].t1;
        if (k == 0 || traps[k].t4 > t_max) t_max = traps[k].t4;
    }
    const double Ts = 1 / st.fs;
    const double ts = std::floor(t_min * st.fs) * Ts;
    const double te = std::ceil(t_max * st.fs) * Ts;
    element_span span;
    span.n = truncated_int32((te - ts) * st.fs + 3, msg::index_out_of_range);
    span.start = sample_index(ts, st.fs);
    return span;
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
    for (std::size_t k = 0; k < el.rects.size(); ++k)
        traps[k] = accurate_timing ? accurate_trapezoid(st, el.rects[k], P, delay)
                                   : normal_trapezoid(st, el.rects[k], scratch.terms[k]);
    element_span span = span_of(st, traps);

    // Where the first sample's path length is positive, every sample's is, and the element
    // signal is as the trapezoids give it. Otherwise the point is close to a rectangle that
    // is large next to its distance: no trapezoid starts before its rectangle's nearest point
    // is reached, and no sample is spread over a path shorter than the nearest distance plus
    // one sample, the least that a sample holding part of the response has (the spreading
    // belongs to the end of the interval after the sample's own). A point on the surface
    // itself so gets a finite response.
    double min_length = 0.0;
    if (!(spreading_length(st, static_cast<int64_t>(span.start) + 1, delay) > 0)) {
        double nearest = 0.0;
        for (std::size_t k = 0; k < el.rects.size(); ++k) {
            const double d = span_true_arrival_times(st, el.rects[k], P, delay, traps[k]);
            if (k == 0 || d < nearest) nearest = d;
        }
        span = span_of(st, traps);
        min_length = two_pi * (nearest + st.c / st.fs);
    }

    const double Ts = 1 / st.fs;
    signal_ptr out = new_signal(st, span.n, span.start);
    // The running integral of each trapezoid is a working signal of the element's span; its
    // samples are formed one by one as their differences are added, so only its record is kept.
    signal_ptr work = new_signal_record(st, span.n, span.start);

    for (std::size_t k = 0; k < el.rects.size(); ++k) {
        const rect_trapezoid& z = traps[k];
        const double weight = scratch.terms[k].weight;
        if (accurate_timing)
            add_corner_trapezoid_means(st, z.t1, z.t2, z.t3, z.t4, Ts, weight, *out);
        else
            add_trapezoid_means(st, z.a, z.b, z.t1, z.t2, z.t3, z.t4, Ts, weight, *out);
    }

    scale_element_signal(st, ap, P, delay, apo, min_length, *out);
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
