// The bounding-line element: a flat convex region described by the straight lines that bound
// it, in a plane of its own. The rotation (cos_x, sin_x, cos_y, sin_y) takes the aperture
// frame to one in which the element lies in the plane z = zc; its bounding lines, crossings
// and inside tests all work with x and y of that rotated frame.
#pragma once

#include <cstdint>
#include <vector>

#include "base/point3.h"

namespace ekvara {

// The slope stored for a vertical line: the next double above 1e60. Vertical lines are
// handled by their own branch everywhere; the value is kept because users read it back.
inline constexpr double vertical_slope = 1.0000000000000001e60;

// One bounding line, y = slope*x + intersection, or x = x1 when vertical.
struct bounding_line {
    double slope = 0.0;
    double slope_sq1 = 0.0;      // slope^2 + 1
    int16_t vertical = 0;        // 1: the line is x = x1
    double intersection = 0.0;   // y at x = 0, m (non-vertical lines)
    double x1 = 0.0;             // m (vertical lines)
    int16_t above_or_left = 0;   // 1: the element lies above the line (left of a vertical one)
};

struct line_element {
    std::vector<bounding_line> lines;  // the element's bounding lines
    double cos_x = 0.0;  // first rotation, in the x-z plane
    double sin_x = 0.0;
    double cos_y = 0.0;  // second rotation, in the y-z plane
    double sin_y = 0.0;
    double zc = 0.0;     // height of the element's plane in the rotated frame, m
    std::vector<point3> crossings;  // crossings of the bounding lines on the boundary, z = 0
    double apodization = 0.0;
    double delay = 0.0;  // s

    int32_t n_bounding_lines() const { return static_cast<int32_t>(lines.size()); }
    int32_t n_crossings() const { return static_cast<int32_t>(crossings.size()); }
};

}  // namespace ekvara
