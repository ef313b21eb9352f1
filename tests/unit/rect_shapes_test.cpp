#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/fake_host.h"
#include "xdc/rect_shapes.h"

namespace ekvara::testing {
namespace {

// A state that prints into a fake host; the shape routines need no initialisation.
struct printing_state {
    sim_state st;
    fake_host h;
    printing_state() { st.io = &h; }
};

void expect_point(const point3& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

void expect_same_bits(const point3& p, const point3& q) {
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

TEST(rect_element, flat_rectangle_has_the_fixed_corner_order_and_no_slope) {
    printing_state ps;
    rect_element r;
    set_flat_rect(r, -1e-3, -2e-3, 2e-3, 4e-3);
    expect_point(r.corners[0], -1e-3, -2e-3, 0);
    expect_point(r.corners[1], -1e-3, 2e-3, 0);
    expect_point(r.corners[2], 1e-3, 2e-3, 0);
    expect_point(r.corners[3], 1e-3, -2e-3, 0);
    EXPECT_NEAR(r.center.x, 0.0, 1e-18);
    EXPECT_NEAR(r.center.y, 0.0, 1e-18);
    EXPECT_EQ(r.center.z, 0.0);
    set_rect_slopes(ps.st, r);
    EXPECT_EQ(r.tan_xz, 0.0);
    EXPECT_EQ(r.tan_yz, 0.0);
    EXPECT_EQ(ps.h.take(), "");
}

// With x0 = y0 = 0.1 and w = h = 0.2, (y0 + h) - h is 0.1 + 3e-17 and (x0 + w) - w*0.5 is
// 0.2 + 3e-17: positions that differ from the naive y0 and x0 + w/2 in the last bit.
TEST(rect_element, positions_derive_from_the_second_corner_to_the_last_bit) {
    const double v0 = 0.1, ext = 0.2;
    const double back = (v0 + ext) - ext;
    const double middle = back + ext * 0.5;
    const double centre_x = (v0 + ext) - ext * 0.5;
    ASSERT_NE(back, v0);
    ASSERT_NE(centre_x, v0 + ext / 2);

    rect_element flat;
    set_flat_rect(flat, v0, v0, ext, ext);
    EXPECT_EQ(flat.corners[0].y, v0);
    EXPECT_EQ(flat.corners[3].y, back);
    expect_same_bits(flat.center, point3{centre_x, middle, 0.0});

    const double Rf = 0.5, zf = 0.4;
    rect_element focused;
    set_focused_rect(focused, v0, v0, ext, ext, Rf, zf);
    EXPECT_EQ(focused.corners[3].y, back);
    EXPECT_EQ(focused.corners[3].z, zf - std::sqrt(Rf * Rf - back * back));
    expect_same_bits(focused.center, point3{centre_x, middle, zf - std::sqrt(Rf * Rf - middle * middle)});

    // The convex centre angle is (phi + dphi) - dphi*0.5.
    const double R = 0.06;
    const double ac = (v0 + ext) - ext * 0.5;
    rect_element convex;
    set_convex_rect(convex, v0, ext, R, v0, ext);
    expect_same_bits(convex.corners[3], point3{R * std::sin(v0 + ext), back, R * std::cos(v0 + ext) - R});
    expect_same_bits(convex.center, point3{R * std::sin(ac), middle, R * std::cos(ac) - R});

    rect_element cf;
    set_convex_focused_rect(cf, v0, ext, R, Rf, zf, v0, ext);
    const double rc = R - (std::sqrt(Rf * Rf - middle * middle) - zf);
    expect_same_bits(cf.center, point3{rc * std::sin(ac), middle, rc * std::cos(ac) - R});

    // The elevation-focused convex corner 3 takes its radius at its own stored y. Near the
    // lens edge (|y| close to Rf) the last bit of y shows in the radius.
    const double ey0 = -0.01, eh = 0.001, eRf = 0.01001, ezf = 0.04;
    const double ey3 = (ey0 + eh) - eh;
    const double r0 = R - (std::sqrt(eRf * eRf - ey0 * ey0) - ezf);
    const double r3 = R - (std::sqrt(eRf * eRf - ey3 * ey3) - ezf);
    ASSERT_NE(r3, r0);
    rect_element edge;
    set_convex_focused_rect(edge, ey0, eh, R, eRf, ezf, v0, ext);
    expect_same_bits(edge.corners[0], point3{r0 * std::sin(v0), ey0, r0 * std::cos(v0) - R});
    expect_same_bits(edge.corners[3], point3{r3 * std::sin(v0 + ext), ey3, r3 * std::cos(v0 + ext) - R});

    // The concave square keeps the given projection centre as its reference point.
    const double s = 0.2, Rs = 1.0, xc = 0.2, yc = 0.2;
    rect_element concave;
    set_concave_rect(concave, xc, yc, s, Rs);
    const double y3 = ((yc - s / 2) + s) - s;
    EXPECT_EQ(concave.corners[3].y, y3);
    EXPECT_EQ(concave.corners[3].z, Rs - std::sqrt(Rs * Rs - concave.corners[3].x * concave.corners[3].x - y3 * y3));
    expect_same_bits(concave.center, point3{xc, yc, Rs - std::sqrt(Rs * Rs - xc * xc - yc * yc)});
}

// Every corner and the centre lie on the surface each routine describes.
TEST(rect_element, curved_rectangles_lie_on_their_surfaces) {
    const double R = 0.05, Rf = 0.03, zf = 0.029, phi = -0.2, dphi = 0.05, y0 = -2e-3, h = 4e-3;

    rect_element sphere;
    set_concave_rect(sphere, 3e-3, -1e-3, 2e-3, R);
    for (const point3& p : {sphere.corners[0], sphere.corners[1], sphere.corners[2], sphere.corners[3], sphere.center})
        EXPECT_NEAR(p.x * p.x + p.y * p.y + (p.z - R) * (p.z - R), R * R, 1e-15);
    EXPECT_DOUBLE_EQ(sphere.corners[0].x, 2e-3);
    EXPECT_DOUBLE_EQ(sphere.corners[2].x, 4e-3);

    rect_element cyl;
    set_focused_rect(cyl, -1e-3, y0, 2e-3, h, Rf, zf);
    for (const point3& p : {cyl.corners[0], cyl.corners[1], cyl.corners[2], cyl.corners[3], cyl.center})
        EXPECT_NEAR(p.y * p.y + (p.z - zf) * (p.z - zf), Rf * Rf, 1e-15);

    rect_element convex;
    set_convex_rect(convex, y0, h, R, phi, dphi);
    for (const point3& p : {convex.corners[0], convex.corners[1], convex.corners[2], convex.corners[3], convex.center})
        EXPECT_NEAR(p.x * p.x + (p.z + R) * (p.z + R), R * R, 1e-15);
    EXPECT_NEAR(std::atan2(convex.corners[1].x, convex.corners[1].z + R), phi, 1e-12);
    EXPECT_NEAR(std::atan2(convex.corners[3].x, convex.corners[3].z + R), phi + dphi, 1e-12);
    EXPECT_NEAR(std::atan2(convex.center.x, convex.center.z + R), phi + dphi / 2, 1e-12);

    // Radial distance rho from the convex axis and elevation y satisfy
    // (R + zf - rho)^2 + y^2 = Rf^2 on the elevation-focused convex surface.
    rect_element cf;
    set_convex_focused_rect(cf, y0, h, R, Rf, zf, phi, dphi);
    for (const point3& p : {cf.corners[0], cf.corners[1], cf.corners[2], cf.corners[3], cf.center}) {
        const double rho = std::sqrt(p.x * p.x + (p.z + R) * (p.z + R));
        EXPECT_NEAR((R + zf - rho) * (R + zf - rho) + p.y * p.y, Rf * Rf, 1e-15);
    }
    EXPECT_NEAR(std::atan2(cf.corners[2].x, cf.corners[2].z + R), phi + dphi, 1e-12);
}

TEST(rect_element, slopes_of_curved_rectangles_are_their_chords) {
    printing_state ps;
    const double phi = 0.1, dphi = 0.01;
    rect_element convex;
    set_convex_rect(convex, -1e-3, 2e-3, 0.04, phi, dphi);
    set_rect_slopes(ps.st, convex);
    EXPECT_NEAR(convex.tan_xz, -std::tan(phi + dphi / 2), 1e-12);
    EXPECT_NEAR(convex.tan_xz, -0.105388, 1e-6);
    EXPECT_EQ(convex.tan_yz, 0.0);

    // Elevation curvature only: no tilt along x, the circle's chord along y.
    const double Rf = 0.03, zf = 0.029, y0 = 1e-3, h = 3e-3;
    rect_element focused;
    set_focused_rect(focused, -1e-3, y0, 2e-3, h, Rf, zf);
    set_rect_slopes(ps.st, focused);
    const double z_low = zf - std::sqrt(Rf * Rf - y0 * y0);
    const double z_high = zf - std::sqrt(Rf * Rf - (y0 + h) * (y0 + h));
    EXPECT_NEAR(focused.tan_xz, 0.0, 1e-12);
    EXPECT_NEAR(focused.tan_yz, (z_low - z_high) / (y0 - (y0 + h)), 1e-12);
    EXPECT_EQ(ps.h.take(), "");
}

// One tilted plane, z = 0.1 x + 0.1 y, given with its width edge along x (0 -> 3) and with
// the corners in the other order (width edge 0 -> 1 along x): the same slopes either way.
TEST(rect_element, user_corner_orders_give_the_same_slopes) {
    printing_state ps;
    auto plane = [](double x, double y) { return point3{x, y, 0.1 * x + 0.1 * y}; };
    rect_element normal;
    normal.corners[0] = plane(0, 0);
    normal.corners[1] = plane(0, 2e-3);
    normal.corners[2] = plane(1e-3, 2e-3);
    normal.corners[3] = plane(1e-3, 0);
    rect_element swapped;
    swapped.corners[0] = plane(0, 0);
    swapped.corners[1] = plane(1e-3, 0);
    swapped.corners[2] = plane(1e-3, 2e-3);
    swapped.corners[3] = plane(0, 2e-3);
    for (rect_element* r : {&normal, &swapped}) {
        set_rect_slopes(ps.st, *r);
        EXPECT_NEAR(r->tan_xz, 0.1, 1e-12);
        EXPECT_NEAR(r->tan_yz, 0.1, 1e-12);
    }

    rect_element flat_swapped;
    flat_swapped.corners[1] = point3{1e-3, 0, 0};
    flat_swapped.corners[2] = point3{1e-3, 2e-3, 0};
    flat_swapped.corners[3] = point3{0, 2e-3, 0};
    set_rect_slopes(ps.st, flat_swapped);
    EXPECT_EQ(flat_swapped.tan_xz, 0.0);
    EXPECT_EQ(flat_swapped.tan_yz, 0.0);
    EXPECT_EQ(ps.h.take(), "");
}

// Steep rectangles stay as they are and print ten lines, in quiet mode too.
TEST(rect_element, steep_rectangles_print_the_ten_line_diagnostic) {
    printing_state ps;
    ps.st.quiet = 1;
    rect_element convex;  // mean angle 1.51 rad, beyond atan(10)
    set_convex_rect(convex, -0.002, 0.004, 0.01, 1.5, 0.02);
    const rect_element before = convex;
    set_rect_slopes(ps.st, convex);
    EXPECT_NEAR(convex.tan_xz, -std::tan(1.51), 1e-6);
    for (int i = 0; i < 4; ++i) expect_same_bits(convex.corners[i], before.corners[i]);
    EXPECT_EQ(ps.h.take(),
              "case 1\n"
              "Warning: Excessively large value for tan_xz or tan_yz\n"
              "Values are: tan_xz = -16.428092,  tan_yz =  -0.000000 \n"
              "Difference: dx = -1.215157e-05, dy = -4.000000e-03, dz = 0.000000e+00 \n"
              "Corner points are:   0.009975,  -0.002000,  -0.009293 \n"
              "Corner points are:   0.009975,   0.002000,  -0.009293 \n"
              "Corner points are:   0.009987,   0.002000,  -0.009492 \n"
              "Corner points are:   0.009987,  -0.002000,  -0.009492 \n"
              "Check one:   0.000000,   0.000000, 1 \n"
              "Check two:   0.000000,   0.000000, 1 \n");

    rect_element user;  // width edge 0 -> 1 along x, rising 20 mm over 1 mm
    user.corners[1] = point3{1e-3, 0, 0.02};
    user.corners[2] = point3{1e-3, 2e-3, 0.02};
    user.corners[3] = point3{0, 2e-3, 0};
    set_rect_slopes(ps.st, user);
    EXPECT_NEAR(user.tan_xz, 20.0, 1e-12);
    EXPECT_EQ(ps.h.take(),
              "case 2\n"
              "Warning: Excessively large value for tan_xz or tan_yz\n"
              "Values are: tan_xz =  20.000000,  tan_yz =  -0.000000 \n"
              "Difference: dx = -1.000000e-03, dy = -2.000000e-03, dz = 0.000000e+00 \n"
              "Corner points are:   0.000000,   0.000000,   0.000000 \n"
              "Corner points are:   0.001000,   0.000000,   0.020000 \n"
              "Corner points are:   0.001000,   0.002000,   0.020000 \n"
              "Corner points are:   0.000000,   0.002000,   0.000000 \n"
              "Check one:   0.001000,   0.000000, 0 \n"
              "Check two:   0.002000,   0.000000, 0 \n");
}

// x values within 1e-14 of each other relative to their sum count as one: such a width
// edge is taken to run along y.
TEST(rect_element, nearly_equal_x_takes_the_second_case) {
    printing_state ps;
    rect_element r;
    r.corners[0] = point3{1.0, 0, 0};
    r.corners[1] = point3{1.001, 0, 1e-4};
    r.corners[2] = point3{1.001, 2e-3, 1e-4};
    r.corners[3] = point3{1.0 + 1e-14, 2e-3, 0};
    set_rect_slopes(ps.st, r);
    EXPECT_NEAR(r.tan_xz, 0.1, 1e-9);
    EXPECT_EQ(r.tan_yz, 0.0);
}

}  // namespace
}  // namespace ekvara::testing
