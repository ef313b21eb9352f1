// Why the bound holds. The response of the rectangles is the sum of the element signals of
// the elements that contribute (weight not 0, rectangles present); a sum spans from its
// earliest start to its latest end. An element signal spans the grid from floor(t_min fs) to
// ceil(t_max fs) + 3, t_min and t_max the earliest and latest break times of its rectangles'
// trapezoids (one sample either way for the rounding of the grid times). Every break time
// of rectangle k lies in [tau + own_k + r_near / c - s, tau + own_k + r_far / c + s], tau the
// element's focusing delay, own_k its own delay, r_near and r_far the distances from the point
// to the nearest and farthest point of a box around the rectangle, s a bound on its half-spread:
// - normal timing: the trapezoid is centred on tau + |P - centre| / c + own_k and spans the
//   arrival-time spreads across width and height, |w (dz/d tan_xz + dx/d)| / c and the same for
//   the height, each at most |w| (1 + |tan_xz|) / c (direction cosines are at most 1);
// - accurate timing: the break times are the corners' arrival times, s = 0 would do;
// - close to a large rectangle the trapezoid is stretched over the true arrival times, from
//   the nearest point of the rectangle to its farthest corner, both in the box.
// The other way round, each rectangle of a contributing element is surely heard from a time
// no later than both its centre's and its first corner's arrival times until one no earlier
// than both: the normal timing's trapezoid is centred on the centre's arrival, the stretched
// one runs from the nearest point of the rectangle to its farthest corner, and with accurate
// timing it runs from the earliest corner's arrival to the latest.
// The arithmetic differs from the response's only by rounding, a tiny fraction of a sample at
// any time that fits 32 bits of samples; three samples of margin either way cover it.
#include "calc/response_bound.h"

#include <algorithm>
#include <cmath>

#include "calc/point_response.h"

namespace ekvara {
namespace {

constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
constexpr int64_t highest = std::numeric_limits<int64_t>::max();

void widen(element_reach& r, const point3& p) {
    r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z)};
    r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z)};
}

// The distances from p to the nearest point of [lo, hi] along one axis, and to the farther end.
double gap(double p, double lo, double hi) { return std::max({lo - p, 0.0, p - hi}); }
double reach(double p, double lo, double hi) { return std::max(std::fabs(p - lo), std::fabs(p - hi)); }

bool all_finite(const point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The bound from the earliest and the latest break time of the response.
sample_bound bound_of_times(double t_lo, double t_hi, double fs) {
    const double lo = std::floor(t_lo * fs) - 3;
    const double hi = std::ceil(t_hi * fs) + 5;
    // Well inside 32 bits of samples, where the rounding argument holds and the response's
    // own range checks cannot fail.
    constexpr double limit = 2147483647.0 - 64;
    if (!(lo > -limit && hi < limit)) return sample_bound{};
    return sample_bound{static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

// The distances from P to the nearest point of the box [lo, hi] and to its farthest corner.
void box_distances(const point3& P, const point3& lo, const point3& hi, double& nearest, double& farthest) {
    const double gx = gap(P.x, lo.x, hi.x), gy = gap(P.y, lo.y, hi.y), gz = gap(P.z, lo.z, hi.z);
    const double fx = reach(P.x, lo.x, hi.x), fy = reach(P.y, lo.y, hi.y), fz = reach(P.z, lo.z, hi.z);
    nearest = std::sqrt(gx * gx + gy * gy + gz * gz);
    farthest = std::sqrt(fx * fx + fy * fy + fz * fz);
}

// The range of the focusing delays element i can have at any point: those of every entry of
// the focus line (missing ones 0), or 0 without a line. False where an entry is dynamic.
bool delay_range(const aperture& ap, std::size_t i, double& lo, double& hi) {
    lo = hi = 0.0;
    bool first = true;
    for (const focus_entry& e : ap.focus_line) {
        if (e.dynamic) return false;
        const double d = i < e.delays.size() ? e.delays[i] : 0.0;
        lo = first ? d : std::min(lo, d);
        hi = first ? d : std::max(hi, d);
        first = false;
    }
    return true;
}

}  // namespace

aperture_reach reach_of(const sim_state& st, const aperture& ap) {
    aperture_reach out;
    out.elements.resize(ap.physical.size());
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        const std::vector<rect_element>& rects = ap.physical[i].rects;
        if (rects.empty()) continue;
        element_reach& r = out.elements[i];
        r.lo = r.hi = rects.front().center;
        r.own_delay_min = r.own_delay_max = rects.front().delay;
        for (const rect_element& q : rects) {
            widen(r, q.center);
            for (const point3& corner : q.corners) widen(r, corner);
            const double spread = std::fabs(q.width) * (1 + std::fabs(q.tan_xz)) / st.c +
                                  std::fabs(q.height) * (1 + std::fabs(q.tan_yz)) / st.c;
            r.half_spread = std::max(r.half_spread, spread / 2);
            r.own_delay_min = std::min(r.own_delay_min, q.delay);
            r.own_delay_max = std::max(r.own_delay_max, q.delay);
            for (const point3& corner : q.corners) r.finite = r.finite && all_finite(corner);
            r.finite = r.finite && all_finite(q.center) && std::isfinite(spread) && std::isfinite(q.delay);
        }
    }
    // The whole aperture: every element with rectangles, whatever its weight (a bound over
    // more elements than contribute still holds).
    out.whole = true;
    bool any = false;
    for (std::size_t i = 0; i < ap.physical.size() && out.whole; ++i) {
        if (ap.physical[i].rects.empty()) continue;
        const element_reach& r = out.elements[i];
        double d_lo = 0.0, d_hi = 0.0;
        if (!r.finite || !delay_range(ap, i, d_lo, d_hi)) out.whole = false;
        const double first = d_lo + r.own_delay_min - r.half_spread;
        const double last = d_hi + r.own_delay_max + r.half_spread;
        if (!std::isfinite(first) || !std::isfinite(last)) out.whole = false;
        out.lo = any ? point3{std::min(out.lo.x, r.lo.x), std::min(out.lo.y, r.lo.y), std::min(out.lo.z, r.lo.z)} : r.lo;
        out.hi = any ? point3{std::max(out.hi.x, r.hi.x), std::max(out.hi.y, r.hi.y), std::max(out.hi.z, r.hi.z)} : r.hi;
        out.first = any ? std::min(out.first, first) : first;
        out.last = any ? std::max(out.last, last) : last;
        any = true;
    }
    out.whole = out.whole && any;
    return out;
}

sample_bound coarse_response_bound(const sim_state& st, const aperture_reach& reach_table, const point3& P) {
    if (!reach_table.whole) return sample_bound{};
    double nearest = 0.0, farthest = 0.0;
    box_distances(P, reach_table.lo, reach_table.hi, nearest, farthest);
    if (!(nearest >= 2 * st.c / st.fs)) return sample_bound{};
    return bound_of_times(reach_table.first + nearest / st.c, reach_table.last + farthest / st.c, st.fs);
}

sample_bound rect_response_bound(const sim_state& st, const aperture& ap, const aperture_reach& reach_table,
                                 const point3& P, std::vector<double>& delays, std::vector<double>& apods) {
    element_delays_and_apodization(st, ap, P, delays, apods);
    const double near_path = 2 * st.c / st.fs;
    double t_lo = INFINITY;
    double t_hi = -INFINITY;
    bool any = false;
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        if (apods[i] == 0.0 || ap.physical[i].rects.empty()) continue;
        const element_reach& r = reach_table.elements[i];
        if (!r.finite) return sample_bound{};
        double nearest = 0.0, farthest = 0.0;
        box_distances(P, r.lo, r.hi, nearest, farthest);
        if (!(nearest >= near_path)) return sample_bound{};  // also where it is not a number
        const double first = delays[i] + r.own_delay_min + nearest / st.c - r.half_spread;
        const double last = delays[i] + r.own_delay_max + farthest / st.c + r.half_spread;
        if (!std::isfinite(first) || !std::isfinite(last)) return sample_bound{};
        t_lo = std::min(t_lo, first);
        t_hi = std::max(t_hi, last);
        any = true;
    }
    if (!any) return sample_bound{highest, lowest};
    return bound_of_times(t_lo, t_hi, st.fs);
}

sample_reach rect_response_reach(const sim_state& st, const aperture& ap, const point3& P,
                                 std::vector<double>& delays, std::vector<double>& apods) {
    element_delays_and_apodization(st, ap, P, delays, apods);
    double t_start = INFINITY;
    double t_end = -INFINITY;
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        if (apods[i] == 0.0 || ap.physical[i].rects.empty()) continue;
        // One rectangle of the element is enough.
        const rect_element& r = ap.physical[i].rects.front();
        const double at_centre = delays[i] + r.delay + distance(P, r.center) / st.c;
        const double at_corner = delays[i] + r.delay + distance(P, r.corners[0]) / st.c;
        if (!std::isfinite(at_centre) || !std::isfinite(at_corner)) return sample_reach{};
        t_start = std::min(t_start, std::max(at_centre, at_corner));
        t_end = std::max(t_end, std::min(at_centre, at_corner));
    }
    const double start = std::ceil(t_start * st.fs) + 3;
    const double end = std::floor(t_end * st.fs) - 3;
    constexpr double limit = 2147483647.0 - 64;
    if (!(start > -limit && start < limit && end > -limit && end < limit)) return sample_reach{};
    return sample_reach{true, static_cast<int64_t>(start), static_cast<int64_t>(end)};
}

}  // namespace ekvara
