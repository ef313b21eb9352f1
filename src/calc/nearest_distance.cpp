#include "calc/nearest_distance.h"

#include <algorithm>

namespace ekvara {
namespace {

point3 minus(const point3& a, const point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const point3& a, const point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
point3 along(const point3& a, const point3& e1, double s, const point3& e2, double t) {
    return {a.x + s * e1.x + t * e2.x, a.y + s * e1.y + t * e2.y, a.z + s * e1.z + t * e2.z};
}

double distance_to_segment(const point3& P, const point3& a, const point3& b) {
    const point3 ab = minus(b, a);
    const double len2 = dot(ab, ab);
    if (len2 == 0) return distance(P, a);
    const double s = std::clamp(dot(minus(P, a), ab) / len2, 0.0, 1.0);
    return distance(P, along(a, ab, s, ab, 0.0));
}

// The foot of the perpendicular when it falls inside the triangle, else the nearest edge.
// A triangle of collinear corners has no inside and is just its edges.
double distance_to_triangle(const point3& P, const point3& a, const point3& b, const point3& c) {
    const point3 ab = minus(b, a), ac = minus(c, a), ap = minus(P, a);
    const double d00 = dot(ab, ab), d01 = dot(ab, ac), d11 = dot(ac, ac);
    const double d20 = dot(ap, ab), d21 = dot(ap, ac);
    const double denom = d00 * d11 - d01 * d01;
    if (denom > 0) {
        const double v = (d11 * d20 - d01 * d21) / denom;
        const double w = (d00 * d21 - d01 * d20) / denom;
        if (v >= 0 && w >= 0 && v + w <= 1) return distance(P, along(a, ab, v, ac, w));
    }
    return std::min({distance_to_segment(P, a, b), distance_to_segment(P, b, c), distance_to_segment(P, c, a)});
}

}  // namespace

double nearest_distance(const rect_element& r, const point3& P) {
    // The four triangles of four points cover their convex hull, in any corner order; for a
    // flat rectangle that is the rectangle itself.
    const point3* q = r.corners;
    return std::min({distance_to_triangle(P, q[0], q[1], q[2]), distance_to_triangle(P, q[0], q[2], q[3]),
                     distance_to_triangle(P, q[0], q[1], q[3]), distance_to_triangle(P, q[1], q[2], q[3])});
}

}  // namespace ekvara
