// The geometry of bounding-line elements in their own plane: making a bounding line from two
// points, the inside tests, and the crossings of the bounding lines.
#pragma once

#include <cmath>
#include <cstdint>

#include "aperture/line_element.h"
#include "base/point3.h"
#include "base/sim_state.h"

namespace ekvara {

// Two coordinates or slopes count as equal when they agree to 1e-14 of their magnitudes: the
// test for vertical lines, parallel lines and edges without extent.
inline bool same_to_rounding(double u, double v) { return std::fabs(u - v) <= (std::fabs(u) + std::fabs(v)) * 1e-14; }

// Line number `index` of `el` through P and Q (x and y used), oriented so that the reference
// point R (x and y used) lies on the element's side. P and Q count as vertical when their x
// agree to 1e-14 relative; such a line keeps the slope `vertical_slope` and no slope_sq1.
void make_bounding_line(line_element& el, int32_t index, const point3& P, const point3& Q, const point3& R);

// 1 when (x, y) lies inside the element or on its boundary, else 0. A non-vertical line also
// accepts a point within 1e-8 m of itself (in y), so that crossings computed on the line are
// not lost to rounding; a vertical line has no tolerance.
int point_inside_element(const line_element& el, double x, double y);

// As point_inside_element without any tolerance.
int point_inside_exact(const line_element& el, double x, double y);

// Fills the element's crossings: for every pair of bounding lines (i < j, i outer) that are
// not parallel, their crossing when it lies in the element; duplicates are kept. Fewer than
// four crossings print "Internal error. Number of crossings is less than 4. Press RETURN: "
// (nothing is read) and leave the element in place.
void find_crossings(const sim_state& st, line_element& el);

}  // namespace ekvara
