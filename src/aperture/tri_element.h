// The mathematical triangle: a flat triangle whose spatial impulse response is integrated
// exactly (the arc of the expanding circle inside it), so no tiling limits its accuracy.
#pragma once

#include "base/point3.h"

namespace ekvara {

struct tri_element {
    point3 corners[3];         // m; their order carries no orientation
    double apodization = 0.0;  // weight of this triangle
    double delay = 0.0;        // s, added to its physical element's focusing delay
};

}  // namespace ekvara
