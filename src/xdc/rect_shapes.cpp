// Placing mathematical rectangles on the constructors' surfaces, and their slopes.
//
// The y of the fourth corner and of the centre is always derived from the second corner's
// y, as (y0 + h) - h and ((y0 + h) - h) + h*0.5, and the centre x as (x0 + w) - w*0.5. These
// equal y0, y0 + h/2 and x0 + w/2 only up to rounding; every transducer's positions, and so
// its delays and responses, are reproducible to the last bit only with these exact forms.
#include "xdc/rect_shapes.h"

#include <cmath>

#include "base/print.h"

namespace ekvara {
namespace {

// The y values every rectangular shape shares: that of the second corner, that of the fourth
// corner (taken back from the second) and that of the centre.
struct rect_rows {
    double low;    // corners 0
    double high;   // corners 1 and 2
    double back;   // corner 3
    double middle; // centre
};

rect_rows rows_of(double y0, double h) {
    const double high = y0 + h;
    const double back = high - h;
    return rect_rows{y0, high, back, back + h * 0.5};
}

// The x, y corners and centre of the flat rectangle from (x0, y0), z left at 0.
void place_flat(rect_element& r, double x0, double y0, double w, double h) {
    const rect_rows y = rows_of(y0, h);
    const double x1 = x0 + w;
    r.corners[0] = point3{x0, y.low, 0.0};
    r.corners[1] = point3{x0, y.high, 0.0};
    r.corners[2] = point3{x1, y.high, 0.0};
    r.corners[3] = point3{x1, y.back, 0.0};
    r.center = point3{x1 - w * 0.5, y.middle, 0.0};
}

// Depth of the sphere of radius R about (0, 0, R) above the point (x, y).
double sphere_z(double R, double x, double y) { return R - std::sqrt(R * R - x * x - y * y); }

// Depth of the cylinder of radius Rf about the line y = 0, z = zf at elevation y.
double elevation_z(double Rf, double zf, double y) { return zf - std::sqrt(Rf * Rf - y * y); }

// Radial distance of the elevation-focused convex surface at elevation y.
double convex_radius(double R, double Rf, double zf, double y) { return R - (std::sqrt(Rf * Rf - y * y) - zf); }

// The point at angle a on the circle of radius r about (x = 0, z = -R), at elevation y.
point3 on_convex(double r, double R, double a, double y) {
    return point3{r * std::sin(a), y, r * std::cos(a) - R};
}

bool nearly_equal(double a, double b) { return std::fabs(a - b) <= 1e-14 * std::fabs(a + b); }

}  // namespace

void set_flat_rect(rect_element& r, double x0, double y0, double w, double h) { place_flat(r, x0, y0, w, h); }

void set_concave_rect(rect_element& r, double xc, double yc, double s, double R) {
    place_flat(r, xc - s / 2, yc - s / 2, s, s);
    for (point3& c : r.corners) c.z = sphere_z(R, c.x, c.y);
    // The reference point is the given projection centre, not the flat rectangle's.
    r.center = point3{xc, yc, sphere_z(R, xc, yc)};
}

void set_focused_rect(rect_element& r, double x0, double y0, double w, double h, double Rf, double zf) {
    place_flat(r, x0, y0, w, h);
    for (point3& c : r.corners) c.z = elevation_z(Rf, zf, c.y);
    r.center.z = elevation_z(Rf, zf, r.center.y);
}

void set_convex_rect(rect_element& r, double y0, double h, double R, double phi, double dphi) {
    const rect_rows y = rows_of(y0, h);
    const double phi1 = phi + dphi;
    const double ac = phi1 - dphi * 0.5;
    r.corners[0] = on_convex(R, R, phi, y.low);
    r.corners[1] = on_convex(R, R, phi, y.high);
    r.corners[2] = on_convex(R, R, phi1, y.high);
    r.corners[3] = on_convex(R, R, phi1, y.back);
    r.center = on_convex(R, R, ac, y.middle);
}

void set_convex_focused_rect(rect_element& r, double y0, double h, double R, double Rf, double zf,
                             double phi, double dphi) {
    const rect_rows y = rows_of(y0, h);
    const double phi1 = phi + dphi;
    const double ac = phi1 - dphi * 0.5;
    const double r_high = convex_radius(R, Rf, zf, y.high);
    // Corner 3's radius is taken at its own (derived) y, which may differ from y0 in the
    // last bit.
    r.corners[0] = on_convex(convex_radius(R, Rf, zf, y.low), R, phi, y.low);
    r.corners[1] = on_convex(r_high, R, phi, y.high);
    r.corners[2] = on_convex(r_high, R, phi1, y.high);
    r.corners[3] = on_convex(convex_radius(R, Rf, zf, y.back), R, phi1, y.back);
    r.center = on_convex(convex_radius(R, Rf, zf, y.middle), R, ac, y.middle);
}

void set_rect_slopes(const sim_state& st, rect_element& r) {
    const point3& c0 = r.corners[0];
    const point3& c1 = r.corners[1];
    const point3& c3 = r.corners[3];
    // Normally the width edge 0 -> 3 runs along x; a user rectangle may come with its
    // corners in the other order, its width edge 0 -> 1 along x instead.
    const bool width_along_x = !nearly_equal(c0.x, c3.x);
    double dx, dy, dz;
    if (width_along_x) {
        r.tan_xz = (c0.z - c3.z) / (c0.x - c3.x);
        r.tan_yz = (c0.z - c1.z) / (c0.y - c1.y);
        dx = c0.x - c3.x;
        dy = c0.y - c1.y;
        dz = c0.z - c1.z;
    } else {
        r.tan_xz = (c0.z - c1.z) / (c0.x - c1.x);
        r.tan_yz = (c0.z - c3.z) / (c0.y - c3.y);
        dx = c0.x - c1.x;
        dy = c0.y - c3.y;
        dz = c0.z - c3.z;
    }
    if (!(std::fabs(r.tan_xz) > 10 || std::fabs(r.tan_yz) > 10)) return;

    // A steep rectangle is kept as it is; the numbers below let the user find it.
    host_printf(st, width_along_x ? "case 1\n" : "case 2\n");
    host_printf(st, "Warning: Excessively large value for tan_xz or tan_yz\n");
    host_printf(st, "Values are: tan_xz = %10.6f,  tan_yz = %10.6f \n", r.tan_xz, r.tan_yz);
    host_printf(st, "Difference: dx = %10e, dy = %10e, dz = %10e \n", dx, dy, dz);
    for (const point3& c : r.corners) host_printf(st, "Corner points are: %10.6f, %10.6f, %10.6f \n", c.x, c.y, c.z);
    const double check_x = std::fabs(c0.x - c1.x);
    const double bound_x = 1e-14 * std::fabs(c0.x + c1.x);
    host_printf(st, "Check one: %10.6f, %10.6f, %d \n", check_x, bound_x, check_x > bound_x ? 0 : 1);
    const double check_y = std::fabs(c0.y - c3.y);
    const double bound_y = 1e-14 * std::fabs(c0.y + c3.y);
    host_printf(st, "Check two: %10.6f, %10.6f, %d \n", check_y, bound_y, check_y > bound_y ? 0 : 1);
}

}  // namespace ekvara
