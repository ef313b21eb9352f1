// Rectangle spatial impulse response. Each small rectangle radiates a pulse of area
// weight / (2 pi r) that reaches the field point smeared over the spread of arrival times
// across its surface; the spread is modelled as a trapezoid whose ramps are the arrival-time
// differences across width and height. Integrating the trapezoid exactly over each sampling
// interval makes every output sample the mean of the response over that interval.
#include "calc/rect_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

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

// The rectangle columns of element `el` of `ap`, made the first time the calculation sums it.
const rect_columns& columns_of(rect_scratch& scratch, const aperture& ap, const physical_element& el) {
    rect_scratch::aperture_columns* seen = nullptr;
    for (rect_scratch::aperture_columns& c : scratch.columns)
        if (c.ap == &ap) seen = &c;
    if (!seen) {
        // Made whole before it joins the scratch: storage refused on the way leaves the scratch
        // as it was, for the next point.
        rect_scratch::aperture_columns fresh;
        fresh.ap = &ap;
        fresh.elements.resize(ap.physical.size());
        fresh.made.assign(ap.physical.size(), false);
        scratch.columns.push_back(std::move(fresh));
        seen = &scratch.columns.back();
    }
    const std::size_t i = static_cast<std::size_t>(&el - ap.physical.data());
    rect_columns& c = seen->elements[i];
    if (!seen->made[i]) {
        // Each array at its final size at once: every member of a team makes these at its
        // first point of a call, and growing them rectangle by rectangle cost a few allocations
        // per array.
        const std::size_t n = el.rects.size();
        c = rect_columns{};
        for (std::vector<double>* v : {&c.cx, &c.cy, &c.cz, &c.tan_xz, &c.tan_yz, &c.width, &c.height, &c.delay, &c.weight})
            v->resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const rect_element& r = el.rects[k];
            c.cx[k] = r.center.x;
            c.cy[k] = r.center.y;
            c.cz[k] = r.center.z;
            c.tan_xz[k] = r.tan_xz;
            c.tan_yz[k] = r.tan_yz;
            c.width[k] = r.width;
            c.height[k] = r.height;
            c.delay[k] = r.delay;
            c.weight[k] = r.apodization * r.width * r.height;
        }
        seen->made[i] = true;
    }
    return c;
}

// Break times from each centre's arrival time: the ramps are the arrival-time spreads across
// width and height, symmetric about the arrival time t_arr (focusing and own delay included).
// The direction cosines towards P, corrected for the tilt, divide by the distance, which is
// stored so that a point at a centre can be reported. A loop without branches, which the
// compiler runs several rectangles per instruction: every lane does the operations of one
// rectangle in their written order (no contraction), so the results are the scalar ones.
EKVARA_SIMD_CLONES
void normal_trapezoids(const rect_columns& r, const point3& P, double delay, double c,
                       double* __restrict dist, trapezoid_columns& z) {
    const std::size_t n = r.cx.size();
    const double* __restrict cx = r.cx.data();
    const double* __restrict cy = r.cy.data();
    const double* __restrict cz = r.cz.data();
    const double* __restrict tan_xz = r.tan_xz.data();
    const double* __restrict tan_yz = r.tan_yz.data();
    const double* __restrict width = r.width.data();
    const double* __restrict height = r.height.data();
    const double* __restrict own_delay = r.delay.data();
    double* __restrict a = z.a.data();
    double* __restrict b = z.b.data();
    double* __restrict t1 = z.t1.data();
    double* __restrict t2 = z.t2.data();
    double* __restrict t3 = z.t3.data();
    double* __restrict t4 = z.t4.data();
    const double px = P.x;
    const double py = P.y;
    const double pz = P.z;
    // The columns are distinct arrays.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC ivdep
#endif
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = px - cx[k];
        const double dy = py - cy[k];
        const double dz = pz - cz[k];
        // The sum of squares is never negative: the root sets no error.
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double dir_x = dz / d * tan_xz[k] + dx / d;
        const double dir_y = dz / d * tan_yz[k] + dy / d;
        const double t_arr = delay + d / c + own_delay[k];
        const double spread_x = std::fabs(width[k] * dir_x / c);
        const double spread_y = std::fabs(height[k] * dir_y / c);
        const double ak = spread_y < spread_x ? spread_y : spread_x;
        const double bk = spread_y < spread_x ? spread_x : spread_y;
        const double t1k = t_arr - (ak + bk) / 2;
        dist[k] = d;
        a[k] = ak;
        b[k] = bk;
        t1[k] = t1k;
        t2[k] = t1k + ak;
        t3[k] = t1k + bk;
        t4[k] = t1k + ak + bk;
    }
}

// The break times of one rectangle, and back.
struct rect_trapezoid {
    double a = 0.0;
    double b = 0.0;
    double t1 = 0.0;
    double t2 = 0.0;
    double t3 = 0.0;
    double t4 = 0.0;
};

rect_trapezoid trapezoid_at(const trapezoid_columns& z, std::size_t k) {
    return rect_trapezoid{z.a[k], z.b[k], z.t1[k], z.t2[k], z.t3[k], z.t4[k]};
}

void store_trapezoid(trapezoid_columns& z, std::size_t k, const rect_trapezoid& t) {
    z.a[k] = t.a;
    z.b[k] = t.b;
    z.t1[k] = t.t1;
    z.t2[k] = t.t2;
    z.t3[k] = t.t3;
    z.t4[k] = t.t4;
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

element_span span_of(const sim_state& st, const trapezoid_columns& z) {
    double t_min = 0.0;
    double t_max = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        if (k == 0 || z.t1[k] < t_min) t_min = z.t1[k];
        if (k == 0 || z.t4[k] > t_max) t_max = z.t4[k];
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

signal_ptr element_rect_response(sim_state& st, const aperture& ap, const physical_element& el,
                                 const point3& P, double delay, double apo, bool accurate_timing,
                                 bool apply_own_excitation, rect_scratch& scratch) {
    if (el.rects.empty()) return nullptr;
    const std::size_t n = el.rects.size();
    const rect_columns& rects = columns_of(scratch, ap, el);
    trapezoid_columns& z = scratch.traps;
    z.resize(n);
    scratch.distances.resize(n);
    normal_trapezoids(rects, P, delay, st.c, scratch.distances.data(), z);
    // The direction cosines divide by the distance: at a centre itself they have no value.
    for (std::size_t k = 0; k < n; ++k)
        if (scratch.distances[k] == 0.0) throw host_error(msg::point_at_rect_centre);
    if (accurate_timing) {
        for (std::size_t k = 0; k < n; ++k) store_trapezoid(z, k, accurate_trapezoid(st, el.rects[k], P, delay));
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            require_finite(z.t1[k]);
            require_finite(z.t4[k]);
        }
    }
    element_span span = span_of(st, z);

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
        for (std::size_t k = 0; k < n; ++k) {
            rect_trapezoid t = trapezoid_at(z, k);
            const double d = span_true_arrival_times(st, el.rects[k], P, delay, t);
            store_trapezoid(z, k, t);
            if (k == 0 || d < nearest) nearest = d;
        }
        span = span_of(st, z);
        min_length = two_pi * (nearest + st.c / st.fs);
    }

    const double Ts = 1 / st.fs;
    signal_ptr out = new_signal(st, span.n, span.start);
    // The running integral of each trapezoid is a working signal of the element's span; its
    // samples are formed one by one as their differences are added, so only its record is kept.
    signal_ptr work = new_signal_record(st, span.n, span.start);

    if (accurate_timing) {
        for (std::size_t k = 0; k < n; ++k)
            add_corner_trapezoid_means(st, z.t1[k], z.t2[k], z.t3[k], z.t4[k], Ts, rects.weight[k], *out);
    } else {
        add_trapezoid_means(st, z, rects.weight.data(), Ts, *out);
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
