/*
 * Builds convex transducers through command codes 1004 (flat in elevation), 1005 (curved in
 * elevation) and 1014 (curved, in several rows) and compares the rectangles read back with arc
 * formulas worked out in the tests. A geometry test gets a handle from build, passes it to
 * rects_of and checks the table rectangle by rectangle. Simulator, host and starting byte count
 * live in the fixture, which googletest makes anew for each test, so handles and the debug setting
 * do not carry over. The later tests cover the warning for steep rectangles, refused calls and the
 * debug text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "support/fake_host.h"
#include "unit/constructor_checks.h"

namespace ekvara::testing {
namespace {

// Lengths reach the commands in metres, so sizes are written as a number times mm.
constexpr double mm = 1e-3;

using convex_arrays = constructor_test;

// Distance of p from the arc's axis, the line x = 0, z = -R parallel to y.
double radial(const point3& p, double R) { return std::sqrt(p.x * p.x + (p.z + R) * (p.z + R)); }
// Angle of p on the arc, from +z towards +x.
double angle(const point3& p, double R) { return std::atan2(p.x, p.z + R); }

TEST_F(convex_arrays, single_element_sits_at_the_apex_and_spans_the_element_angle) {
    const double W = 2 * mm, R = 10 * mm;
    // After the code, 1004 takes N, W, H, K, R, NX, NY and the focus point: here one element cut
    // into 4 by 1 sub-rectangles.
    const double handle = build(st, h, {1004.0, 1.0, W, 3 * mm, 0.0, R, 4.0, 1.0, arg{0.0, 0.0, 0.05}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 4u);
    EXPECT_EQ(ap(handle).name, "Convex array transducer");
    // The element angle is asin(W / R) = asin(0.2) = 0.20136 rad, not the chord angle 2 asin(W /
    // (2R)) = 0.20033 rad; the 1e-14 tolerance below tells the two apart.
    const double theta_w = std::asin(W / R);
    EXPECT_NEAR(t.element_center(0).x, 0.0, 1e-18);
    EXPECT_EQ(t.element_center(0).y, 0.0);
    EXPECT_NEAR(t.element_center(0).z, 0.0, 1e-18);
    // Corner 0 of the first sub-rectangle and corner 3 of the last are opposite ends of the
    // element, so together these checks measure its whole angle.
    EXPECT_NEAR(angle(t.corner(0, 0), R), -theta_w / 2, 1e-14);
    EXPECT_NEAR(angle(t.corner(3, 3), R), theta_w / 2, 1e-14);
}

TEST_F(convex_arrays, two_elements_lie_at_plus_minus_half_the_element_angle) {
    const double R = 10 * mm;
    const double handle = build(st, h, {1004.0, 2.0, 1 * mm, 3 * mm, 0.0, R, 1.0, 1.0, arg{0.0, 0.0, 0.05}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 2u);
    const double a = std::asin(0.1) / 2;  // about 0.050084 rad
    EXPECT_NEAR(a, 0.050084, 1e-6);
    for (std::size_t k = 0; k < 2; ++k) {
        // With one rectangle per element, k is also the element number, and element 0 lies on the
        // negative x side.
        const double s = k == 0 ? -1.0 : 1.0;
        EXPECT_NEAR(t.element_center(k).x, s * R * std::sin(a), 1e-17);
        // The apex is at z = 0, so elements off the axis lie behind it: 10 mm * (cos(0.050084) -
        // 1) is about -0.0125 mm.
        EXPECT_NEAR(t.element_center(k).z, R * std::cos(a) - R, 1e-17);
    }
}

TEST_F(convex_arrays, sub_rectangles_lie_on_the_arc_with_projected_widths_and_chord_slopes) {
    // N = 5, W = 1 mm, K = 0.2 mm, R = 8 mm, NX = 3, NY = 2
    const double W = 1 * mm, K = 0.2 * mm, R = 8 * mm, H = 4 * mm;
    const int N = 5, NX = 3;
    const double handle = build(st, h, {1004.0, 5.0, W, H, K, R, 3.0, 2.0, arg{0.0, 0.0, 0.05}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 30u);
    // Here tw = 0.12533, tk = 0.02500 and dt = 0.04178 rad, which makes the element pitch tw + tk
    // = 0.15033 rad.
    const double tw = std::asin(W / R), tk = std::asin(K / R), dt = tw / NX;
    for (std::size_t k = 0; k < t.count(); ++k) {
        // Sub-rectangles are numbered along the arc first and then in elevation: index 4 is column
        // 1 of row 1.
        const int i = t.element(k), col = t.index(k) % NX, row = t.index(k) / NX;
        // element centres at the angular pitch, symmetric about z
        EXPECT_NEAR(angle(t.element_center(k), R), (i - (N - 1) / 2.0) * (tw + tk), 1e-14);
        EXPECT_NEAR(radial(t.element_center(k), R), R, 1e-15);
        // phi is the angle where the sub-rectangle starts, not its middle. For k = 0 it is -2 *
        // 0.15033 - 0.06266 = -0.3633 rad.
        const double phi = (i - (N - 1) / 2.0) * (tw + tk) - tw / 2 + col * dt;
        EXPECT_NEAR(angle(t.corner(k, 0), R), phi, 1e-14);
        EXPECT_NEAR(angle(t.corner(k, 2), R), phi + dt, 1e-14);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(radial(t.corner(k, c), R), R, 1e-15);
        // The projection uses the starting angle, so widths are not mirror images about the axis:
        // the first is cos(-0.3633) * W / 3 = 0.3116 mm, the last cos(0.3216) * W / 3 = 0.3162 mm.
        EXPECT_NEAR(t.width(k), std::cos(phi) * W / NX, 1e-16);
        EXPECT_NEAR(t.height(k), H / 2, 1e-18);
        EXPECT_NEAR(t.corner(k, 0).y, (row == 0 ? -2.0 : 0.0) * mm, 1e-18);
        EXPECT_EQ(t.tan_yz(k), 0.0);
        // A chord between two points of a circle is parallel to the tangent at their middle angle,
        // hence the half step here, unlike in the width.
        EXPECT_NEAR(t.tan_xz(k), -std::tan(phi + dt / 2), 1e-12);
    }
    // the apex sub-rectangle is nearly dw wide; the end ones are narrower
    EXPECT_NEAR(t.width(13), W / NX, 1e-3 * W / NX);
    // Rectangle 13 is the middle column of element 2, which straddles the z axis; 0 and 29 are the
    // first and last columns of the outer elements.
    EXPECT_LT(t.width(0), t.width(13));
    EXPECT_LT(t.width(29), t.width(13));
}

TEST_F(convex_arrays, focused_elements_are_curved_in_elevation_about_their_lens) {
    const double W = 1 * mm, H = 4 * mm, K = 0.1 * mm, R = 30 * mm, Rf = 15 * mm;
    const int NY = 3;
    // Code 1005 takes the elevation radius Rf directly after R; the other arguments keep the order
    // of 1004.
    const double handle = build(st, h, {1005.0, 3.0, W, H, K, R, Rf, 2.0, 3.0, arg{0.0, 0.0, 0.05}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 18u);
    EXPECT_EQ(ap(handle).name, "Convex focused array transducer");
    // te is half the elevation angle, asin(4 / 30) = 0.13373 rad, and zf = 14.866 mm is the
    // distance from the lens centre to the plane of its outer edges.
    const double te = std::asin(H / (2 * Rf)), zf = Rf * std::cos(te);
    // the radial distance of the lens surface at height y
    auto lens_radius = [&](double y) { return R - (std::sqrt(Rf * Rf - y * y) - zf); };
    for (std::size_t k = 0; k < t.count(); ++k) {
        // The centre lies at y = 0, where the lens is deepest: 30 - 15 + 14.866 = 29.866 mm from
        // the axis.
        EXPECT_NEAR(radial(t.element_center(k), R), (R - Rf) + zf, 1e-15);
        EXPECT_EQ(t.element_center(k).y, 0.0);
        for (int c = 0; c < 4; ++c) {
            const point3 p = t.corner(k, c);
            EXPECT_NEAR(radial(p, R), lens_radius(p.y), 1e-15);
        }
        // rows of equal elevation angle
        const int row = t.index(k) / 2;
        // The rows split the angle 2 te evenly, so their heights differ: the outer rows are 1.3316
        // mm high, the middle one 1.3369 mm, and together they make up H = 4 mm.
        const double a0 = -te + row * 2 * te / NY, a1 = a0 + 2 * te / NY;
        EXPECT_NEAR(t.corner(k, 0).y, Rf * std::sin(a0), 1e-15);
        EXPECT_NEAR(t.height(k), Rf * (std::sin(a1) - std::sin(a0)), 1e-15);
    }
    // the outer edges lie on the arc of radius R itself
    EXPECT_NEAR(t.corner(0, 0).y, -H / 2, 1e-15);
    // At y = -H / 2 the square root in lens_radius equals zf, so the sag vanishes and R is left.
    EXPECT_NEAR(radial(t.corner(0, 0), R), R, 1e-15);
}

TEST_F(convex_arrays, focused_multirow_of_one_row_matches_the_focused_array_with_equal_height_rows) {
    const double W = 1 * mm, H = 4 * mm, K = 0.1 * mm, R = 30 * mm, Rf = 15 * mm;
    const double fa = build(st, h, {1005.0, 3.0, W, H, K, R, Rf, 1.0, 4.0, arg{0.0, 0.0, 0.05}});
    // Code 1014 takes the row count and a vector of row heights in place of H, and the row gap
    // after K. With a single row the 0.5 mm gap must have no effect, or the centres would move.
    const double fm = build(st, h, {1014.0, 3.0, W, 1.0, arg{H}, K, 0.5 * mm, R, Rf, 1.0, 4.0, arg{0.0, 0.0, 0.05}});
    const rect_table a = rects_of(st, h, fa);
    const rect_table b = rects_of(st, h, fm);
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(ap(fm).name, "Convex focused multirow transducer");
    for (std::size_t k = 0; k < a.count(); ++k) {
        EXPECT_NEAR(a.element_center(k).x, b.element_center(k).x, 1e-17);
        EXPECT_NEAR(a.element_center(k).y, b.element_center(k).y, 1e-17);
        EXPECT_NEAR(a.element_center(k).z, b.element_center(k).z, 1e-17);
        EXPECT_NEAR(b.height(k), H / 4, 1e-18);
    }
    // Equal angles make the outer rows of 1005 lower (0.9978 against 1.0022 mm), whereas 1014 cuts
    // its row into equal heights of 1 mm. Only the element centres can therefore be compared
    // directly.
    EXPECT_LT(a.height(0), a.height(1));
}

TEST_F(convex_arrays, multirow_builds_row_by_row_on_one_lens_over_all_rows) {
    // N = 2, NR = 2, heights (2, 3) mm, Ky = 1 mm: T = 6 mm, row centres -2 and 1.5 mm
    const double R = 30 * mm, Rf = 15 * mm;
    // The elevation extent is the sum of the heights plus the one gap between the rows, 2 + 3 + 1
    // = 6 mm.
    const double handle = build(st, h, {1014.0, 2.0, 1 * mm, 2.0, arg{2 * mm, 3 * mm}, 0.0, 1 * mm, R, Rf, 1.0, 1.0,
                                        arg{0.0, 0.0, 0.05}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 4u);
    const double zf = Rf * std::cos(std::asin(6 * mm / (2 * Rf)));
    // The extent is centred on y = 0: row 0 covers -3 to -1 mm and row 1 covers 0 to 3 mm.
    const double row_y[] = {-2 * mm, 1.5 * mm};
    for (std::size_t k = 0; k < 4; ++k) {
        // Elements are numbered along the arc before the next row begins, so dividing by N = 2
        // gives the row.
        const int r = t.element(k) / 2;
        const double yc = row_y[r];
        EXPECT_NEAR(t.element_center(k).y, yc, 1e-18);
        // Both rows share one lens, so the sag follows from the row centre: about 29.831 mm for
        // row 0 and 29.772 mm for row 1.
        EXPECT_NEAR(radial(t.element_center(k), R), R - (std::sqrt(Rf * Rf - yc * yc) - zf), 1e-15);
        EXPECT_NEAR(t.height(k), (r == 0 ? 2 : 3) * mm, 1e-18);
        EXPECT_EQ(std::signbit(t.element_center(k).x), t.element(k) % 2 == 0);
    }
    // One apodization value is held per physical element, 2 columns times 2 rows.
    EXPECT_EQ(ap(handle).apodization_line[0].values.size(), 4u);
    free_aperture_handle(st, h, handle);
    EXPECT_EQ(st.bytes_in_use, bytes_at_start);
}

// The arc layout forms 1/R and 1/NX first (asin(W*(1/R)), asin((1/R)*K), (1/NX)*theta_w,
// W*(1/NX)); every row restarts at the element's start angle and accumulates dtheta along it;
// the elevation angle of the focused variant is accumulated row by row. For these sizes the
// reciprocal forms and the accumulated angles differ in the last bit from the direct ones.
TEST_F(convex_arrays, angles_and_widths_follow_the_layout_to_the_last_bit) {
    const int N = 4, NX = 3, NY = 5;
    const double W = 0.2 * mm, K = 0.02 * mm, R = 45 * mm, H = 2 * mm, Rf = 15 * mm;
    const double inv_r = 1 / R, inv_nx = 1.0 / NX;
    const double tw = std::asin(W * inv_r), tk = std::asin(inv_r * K), dt = inv_nx * tw, dw = W * inv_nx;
    // These guards keep the test meaningful: if a change of sizes made both forms equal, the exact
    // comparisons below could no longer tell them apart.
    ASSERT_NE(tk, std::asin(K / R));
    ASSERT_NE(dt, tw / NX);
    const double dphi_e = 2.0 * std::asin((H * 0.5) / Rf) / NY;

    const double flat = build(st, h, {1004.0, 4.0, W, H, K, R, 3.0, 5.0, arg{0.0, 0.0, 0.05}});
    const double lens = build(st, h, {1005.0, 4.0, W, H, K, R, Rf, 3.0, 5.0, arg{0.0, 0.0, 0.05}});
    const rect_table a = rects_of(st, h, flat);
    const rect_table b = rects_of(st, h, lens);
    ASSERT_EQ(a.count(), static_cast<std::size_t>(N * NX * NY));
    ASSERT_EQ(b.count(), a.count());
    bool accumulation_shows = false;
    std::size_t k = 0;
    for (int i = 0; i < N; ++i) {
        // The order of operations is part of what is checked. For i = 0 this is -1.5 tk - 2 tw,
        // the element's leading edge; regrouping the terms may change the last bit.
        const double start = (i - (N - 1) * 0.5) * tk + (i - N * 0.5) * tw;
        const double centre = start + NX * dt * 0.5;
        double phi_e = -dphi_e * NY * 0.5;
        // The elevation angle carries on from row to row, while phi starts again in each row; k
        // counts in table order.
        for (int row = 0; row < NY; ++row, phi_e += dphi_e) {
            double phi = start;
            for (int col = 0; col < NX; ++col, ++k, phi += dt) {
                // Notes whether summing dt ever differs from multiplying it; without one such case
                // the test could not detect a change to direct angles.
                accumulation_shows = accumulation_shows || phi != start + col * dt;
                EXPECT_EQ(a.element_center(k).x, R * std::sin(centre)) << "rectangle " << k;
                EXPECT_EQ(a.element_center(k).z, R * std::cos(centre) - R) << "rectangle " << k;
                EXPECT_EQ(a.corner(k, 0).x, R * std::sin(phi)) << "rectangle " << k;
                EXPECT_EQ(a.width(k), std::cos(phi) * dw) << "rectangle " << k;
                EXPECT_EQ(b.width(k), std::cos(phi) * dw) << "rectangle " << k;
                EXPECT_EQ(b.corner(k, 0).y, Rf * std::sin(phi_e)) << "rectangle " << k;
            }
        }
    }
    EXPECT_TRUE(accumulation_shows);
}

// Three elements of W = R sin(1.5) have the outer two centred at -+1.5 rad, beyond atan(10):
// they are steeper than 10, are reported even in quiet mode, and stay as built.
TEST_F(convex_arrays, steep_sub_rectangles_are_reported_and_kept) {
    const double R = 10 * mm;
    const double handle = build(st, h, {1004.0, 3.0, std::sin(1.5) * R, mm, 0.0, R, 1.0, 1.0, arg{0.0, 0.0, 0.05}});
    // The text is taken first, so that it holds only what the constructor printed; the rfind with
    // position 0 tests for a prefix.
    const std::string printed = h.take();
    EXPECT_EQ(printed.rfind("case 1\nWarning: Excessively large value for tan_xz or tan_yz\n", 0), 0u);
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 3u);
    // Element 0 is centred at -1.5 rad, and the slope is minus the tangent of that angle, so it
    // comes out as +14.1.
    EXPECT_NEAR(t.tan_xz(0), std::tan(1.5), 1e-9);
    EXPECT_NEAR(t.tan_xz(1), 0.0, 1e-15);
    EXPECT_NEAR(t.tan_xz(2), -std::tan(1.5), 1e-9);
}

TEST_F(convex_arrays, unsafe_or_undefined_input_is_refused_before_anything_is_registered) {
    const arg f{0.0, 0.0, 0.05};
    const std::string below_one = "Error: Number of elements, rows and sub-elements must be at least 1";
    // The limits are exceeded narrowly: 11 mm over R = 10 mm puts the asine argument at 1.1, H = 5
    // mm exceeds 2 Rf = 4 mm, and the rows 3 + 3 + 1 = 7 mm exceed 6 mm. A NaN radius gets its own
    // text, naming the argument. The 65536 by 65536 case asks for 2^32 sub-rectangles in one
    // element.
    const std::vector<refusal> cases = {
        {{1004.0, 2.0, 11 * mm, mm, 0.0, 10 * mm, 1.0, 1.0, f},
         "Error: Transducer geometry is undefined for these parameters: the element corners of xdc_convex_array are "
         "not finite; a radius must not be below the half width or height it bends, and every coordinate must stay "
         "within +-1.8e308 m"},           // W above R
        {{1004.0, 2.0, mm, mm, 11 * mm, 10 * mm, 1.0, 1.0, f}, undefined_geometry("xdc_convex_array")},            // K above R
        {{1004.0, 2.0, mm, mm, 0.0, 0.0, 1.0, 1.0, f}, undefined_geometry("xdc_convex_array")},
        {{1004.0, 2.0, mm, mm, 0.0, NAN, 1.0, 1.0, f}, "Error: xdc_convex_array: Rconvex must be finite (no NaN or Inf)"},                    // R zero
        {{1005.0, 2.0, mm, 5 * mm, 0.0, 10 * mm, 2 * mm, 1.0, 1.0, f}, undefined_geometry("xdc_convex_focused_array")},    // H above 2 Rf
        {{1014.0, 2.0, mm, 2.0, arg{3 * mm, 3 * mm}, 0.0, mm, 10 * mm, 3 * mm, 1.0, 1.0, f},
         undefined_geometry("xdc_convex_focused_multirow")},  // T above 2 Rf
        {{1004.0, 0.0, mm, mm, 0.0, 10 * mm, 1.0, 1.0, f}, below_one},
        {{1005.0, 2.0, mm, mm, 0.0, 10 * mm, 5 * mm, 1.0, 0.0, f}, below_one},
        {{1014.0, 2.0, mm, 0.0, arg{mm}, 0.0, 0.0, 10 * mm, 5 * mm, 1.0, 1.0, f}, below_one},
        {{1014.0, 2.0, mm, 2.0, arg{mm}, 0.0, 0.0, 10 * mm, 5 * mm, 1.0, 1.0, f},
         "Error: Heights vector must have one value for each row"},
        {{1005.0, 2.0, mm, mm, 0.0, 10 * mm, 5 * mm, 1.0, 1.0, arg::empty()}, "Error: Focus point must have three values"},
        {{1004.0, 1.0, mm, mm, 0.0, 10 * mm, 65536.0, 65536.0, f}, "Error: Not possible to allocate storage for signal"},
        {{1004.0, 2.0, mm, mm, 0.0, 10 * mm, 1.0, 1.0}, "Internal Error 5: Too few parameters to define convex array transducer"},
        {{1005.0, 2.0, mm, mm, 0.0, 10 * mm, 5 * mm, 1.0, 1.0},
         "Internal Error 5: Too few parameters to define convex focused array transducer"},
        {{1014.0, 2.0, mm, 1.0, arg{mm}, 0.0, 0.0, 10 * mm, 5 * mm, 1.0, 1.0},
         "Internal Error 5: Too few parameters to define convex, multi-row, elevation focused array transducer"},
    };
    // The helper expects an empty aperture list after each case, so a call that succeeds must not
    // be added to this table.
    expect_refusals(*this, cases);
}

TEST_F(convex_arrays, debug_option_names_each_constructor_first) {
    const arg f{0.0, 0.0, 0.05};
    const std::vector<std::pair<std::vector<arg>, std::string>> calls = {
        {{1004.0, 1.0, mm, mm, 0.0, 10 * mm, 1.0, 1.0, f}, "xdc_convex_array"},
        {{1005.0, 1.0, mm, mm, 0.0, 10 * mm, 5 * mm, 1.0, 1.0, f}, "xdc_convex_focused_array"},
        {{1014.0, 1.0, mm, 1.0, arg{mm}, 0.0, 0.0, 10 * mm, 5 * mm, 1.0, 1.0, f}, "xdc_convex_focused_multirow"},
    };
    // Only the start of the output is compared, so further debug text may follow the name.
    expect_debug_names(*this, calls);
}

}  // namespace
}  // namespace ekvara::testing
