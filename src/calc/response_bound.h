// Bounds on where a point's spatial impulse response lies on the sample axis, from each
// element's geometry alone: without making the rectangles' trapezoids. A field result needs
// only the earliest start and the latest end over its columns; the bounds tell which few
// points can hold them.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "aperture/aperture.h"
#include "base/point3.h"
#include "base/sim_state.h"

namespace ekvara {

// Where the rectangles of one physical element can be heard from: a box around all their
// corners and centres, the largest half-spread in time that the normal timing gives any of
// them, and the range of their own delays.
struct element_reach {
    point3 lo, hi;
    double half_spread = 0.0;  // s
    double own_delay_min = 0.0;
    double own_delay_max = 0.0;
    bool finite = true;  // every quantity above finite: else no bound is claimed
};

// The reach of every physical element of an aperture, made once per calculation, and of the
// whole aperture: a box around all its rectangles, and the earliest and latest times relative
// to their distance that any rectangle can be heard at with any delay its focus time line
// holds. The latter only where no entry focuses dynamically (whose delays depend on the point).
struct aperture_reach {
    std::vector<element_reach> elements;  // by physical element; unused where it has no rectangles
    bool whole = false;  // the aperture's own reach below is known and finite
    point3 lo, hi;
    double first = 0.0;  // s
    double last = 0.0;
};
aperture_reach reach_of(const sim_state& st, const aperture& ap);

// Sample numbers lo <= start and start + n <= hi of the response of the aperture's rectangles
// at a point, as calc_h makes it (without the elements' own waveforms). Unbounded (lo lowest, hi highest) where no bound is claimed: times that are not
// finite or far outside 32 bits, or a point inside an element's box or within two samples'
// path of it (where the response may fail, as at a rectangle's centre). Absent (lo highest,
// hi lowest) where no element contributes, so the response is absent too.
struct sample_bound {
    int64_t lo = std::numeric_limits<int64_t>::min();
    int64_t hi = std::numeric_limits<int64_t>::max();
    bool absent() const { return lo == std::numeric_limits<int64_t>::max(); }
};

// A bound at P from the whole aperture's reach, without the elements' delays at P (a few
// operations per point); never absent. Unbounded where reach.whole is false.
sample_bound coarse_response_bound(const sim_state& st, const aperture_reach& reach, const point3& P);

// The bound at P, with the elements' delays and weights as the response takes them
// (delays, apods: scratch, resized to n_physical).
sample_bound rect_response_bound(const sim_state& st, const aperture& ap, const aperture_reach& reach,
                                 const point3& P, std::vector<double>& delays, std::vector<double>& apods);

// Sample numbers that the response at P surely reaches: it starts at or before `start_at_most`
// and ends at or after `end_at_least`. `known` false where the response is absent or the times
// are not finite.
struct sample_reach {
    bool known = false;
    int64_t start_at_most = 0;
    int64_t end_at_least = 0;
};
sample_reach rect_response_reach(const sim_state& st, const aperture& ap, const point3& P,
                                 std::vector<double>& delays, std::vector<double>& apods);

}  // namespace ekvara
