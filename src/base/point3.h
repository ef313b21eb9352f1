// A point or vector in space, metres: x lateral (azimuth), y elevation, z depth.
#pragma once

#include <cmath>

namespace ekvara {

struct point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Euclidean distance, written out as sqrt(dx*dx + dy*dy + dz*dz) in this order so that
// results are reproducible to the last bit (no hypot).
inline double distance(const point3& a, const point3& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace ekvara
