// The distance from a field point to the nearest point of a rectangle: the earliest path
// along which the rectangle's wave can reach the point.
#pragma once

#include "base/point3.h"
#include "aperture/rect_element.h"

namespace ekvara {

// Distance (m) from P to the nearest point of the quadrilateral spanned by the rectangle's
// four corners (its convex hull, whatever order the corners were given in). 0 for a point on
// the rectangle.
double nearest_distance(const rect_element& r, const point3& P);

}  // namespace ekvara
