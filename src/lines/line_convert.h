// Turning rectangles into bounding-line elements: every rectangle becomes the region bounded
// by its four edges, in the plane the rectangle lies in.
#pragma once

#include "aperture/aperture.h"
#include "aperture/line_element.h"
#include "base/point3.h"
#include "base/sim_state.h"

namespace ekvara {

// Rotates the four corners in place into the frame in which the rectangle is flat at height
// zc: first in the x-z plane so that the width edge (corner 0 to 3, or 0 to 1 when that edge
// has no x extent) loses its z, then in the y-z plane likewise along y. Fills the rotation and
// zc of `el`.
void project_element_plane(point3 corners[4], line_element& el);

// Replaces every rectangle of `ap` by a line element appended after the line elements its
// physical element already holds: the rectangle's edges as bounding lines (seen from its
// centre as stored), their crossings, its apodization and delay. Clears has_rect, sets
// has_lines; the triangle flag is left as it is. An aperture without rectangles only has its
// flags changed.
void convert_to_lines(const sim_state& st, aperture& ap);

}  // namespace ekvara
