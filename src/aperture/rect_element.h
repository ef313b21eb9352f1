// The mathematical rectangle, of which rectangle-based elements are made. Corner order, fixed
// for every rectangle the constructors build: 0 = (low x, low y), 1 = (low x, high y),
// 2 = (high x, high y), 3 = (high x, low y); corners 0 and 2 are diagonally opposite, 0->1 is
// the height edge, 0->3 the width edge.
#pragma once

#include "base/point3.h"

namespace ekvara {

struct rect_element {
    point3 corners[4];         // m
    point3 center;             // m; distances and times are measured from it
    double apodization = 0.0;  // weight of this rectangle
    double delay = 0.0;        // s, added to its propagation time
    double width = 0.0;        // m, extent along x
    double height = 0.0;       // m, extent along y
    double tan_xz = 0.0;       // dz/dx along the width edge
    double tan_yz = 0.0;       // dz/dy along the height edge
};

}  // namespace ekvara
