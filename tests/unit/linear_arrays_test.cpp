/*
 * Builds transducer apertures through the host calls 1001, 1003, 1012 and 1013 and compares the
 * resulting rectangles with geometry worked out by hand. A test makes the call with build, which
 * yields a handle, then reads the rectangles back through rects_of and checks centres, corners,
 * sizes and numbering. The same handle indexes st.apertures, where names, apodization and focus
 * are looked at directly. The last two tests hand tables of calls to shared helpers, one for
 * refused input with its exact message and one for the names shown by the debug option.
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

// Lengths go to the host in metres, so 0.4 * mm is 0.4e-3.
constexpr double mm = 1e-3;

using linear_arrays = constructor_test;

// The pitch is W + K = 0.5 mm, so three elements centred about x = 0 lie at -0.5, 0 and 0.5 mm. NX
// = 2 halves only the width W, giving sub-rectangles of 0.2 mm with no kerf between them.
TEST_F(linear_arrays, flat_array_places_elements_and_sub_rectangles_at_the_pitch) {
    // N = 3, W = 0.4 mm, H = 5 mm, K = 0.1 mm, NX = 2, NY = 1
    const double ap = build(st, h, {1001.0, 3.0, 0.4 * mm, 5 * mm, 0.1 * mm, 2.0, 1.0, arg{0.0, 0.0, 0.04}});
    const rect_table t = rects_of(st, h, ap);
    ASSERT_EQ(t.count(), 6u);
    const double centres[] = {-0.5 * mm, 0.0, 0.5 * mm};
    for (std::size_t k = 0; k < 6; ++k) {
        // Rectangles are numbered element by element, with the sub-rectangle index running
        // fastest: k = 3 is element 1, index 1.
        EXPECT_EQ(t.element(k), static_cast<int>(k / 2));
        EXPECT_EQ(t.index(k), static_cast<int>(k % 2));
        // At 0.5 mm neighbouring doubles are about 1e-19 apart, so 1e-18 leaves room for a few
        // roundings and nothing more.
        EXPECT_NEAR(t.element_center(k).x, centres[k / 2], 1e-18);
        EXPECT_EQ(t.element_center(k).y, 0.0);
        EXPECT_EQ(t.element_center(k).z, 0.0);
        EXPECT_NEAR(t.width(k), 0.2 * mm, 1e-18);
        EXPECT_NEAR(t.height(k), 5 * mm, 1e-18);
        EXPECT_EQ(t.apodization(k), 1.0);
        EXPECT_EQ(t.delay(k), 0.0);
        EXPECT_EQ(t.tan_xz(k), 0.0);
        EXPECT_EQ(t.tan_yz(k), 0.0);
        // Corners go round the rectangle from low x, low y: corner 0 is on the lower edge and
        // corner 2 on the upper one, while corner 3 shares the lower edge with corner 0 at the
        // higher x.
        EXPECT_NEAR(t.corner(k, 0).y, -2.5 * mm, 1e-18);
        EXPECT_NEAR(t.corner(k, 2).y, 2.5 * mm, 1e-18);
    }
    // element 0: [-0.7, -0.5] and [-0.5, -0.3] mm in x
    EXPECT_NEAR(t.corner(0, 0).x, -0.7 * mm, 1e-18);
    EXPECT_NEAR(t.corner(0, 3).x, -0.5 * mm, 1e-18);
    EXPECT_NEAR(t.corner(1, 0).x, -0.5 * mm, 1e-18);
    EXPECT_NEAR(t.corner(1, 3).x, -0.3 * mm, 1e-18);

    aperture& a = *st.apertures[static_cast<std::size_t>(ap)];
    EXPECT_EQ(a.name, "Linear array transducer");
    EXPECT_EQ(a.has_rect, 1);
    ASSERT_EQ(a.apodization_line.size(), 1u);
    // Apodization has one value for each of the 3 physical elements, not one for each of the 6
    // rectangles.
    EXPECT_EQ(a.apodization_line[0].values, std::vector<double>(3, 1.0));
    ASSERT_EQ(a.focus_line.size(), 1u);
    EXPECT_EQ(a.focus_line[0].point.z, 0.04);

    // The checks through a have to come before this call, because the reference belongs to the
    // aperture being freed.
    free_aperture_handle(st, h, ap);
    // The byte count must return to its starting value, so storage booked by the constructor and
    // not released on freeing shows up here.
    EXPECT_EQ(st.bytes_in_use, bytes_at_start);
}

// With N = 1 the first centre, (1 - N)(W + K)/2, is zero, so the 0.5 mm kerf must not shift
// anything. The 2 x 3 mm element splits into 1 mm squares: k = 5 is row 2, column 1, centred at
// (0.5, 1) mm.
TEST_F(linear_arrays, single_element_is_centred_at_the_origin_and_rows_run_in_y) {
    // NX = 2, NY = 3: rectangle index = row*NX + column
    const double ap = build(st, h, {1001.0, 1.0, 2 * mm, 3 * mm, 0.5 * mm, 2.0, 3.0, arg{0.0, 0.0, 0.04}});
    const rect_table t = rects_of(st, h, ap);
    ASSERT_EQ(t.count(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(t.element_center(k).x, 0.0);
        EXPECT_NEAR(t.center(k).x, (k % 2 == 0 ? -0.5 : 0.5) * mm, 1e-18);
        EXPECT_NEAR(t.center(k).y, (static_cast<double>(k / 2) - 1.0) * mm, 1e-18);
    }
}

// The stack is 2 + 4 + 2 mm of rows plus two gaps of 1 mm, 10 mm in all, so it starts at y = -5
// mm. The rows cover [-5, -3], [-2, 2] and [3, 5] mm, which gives the centres -4, 0 and 4 mm. In x
// the pitch is 1.5 mm, hence centres at -0.75 and 0.75 mm.
TEST_F(linear_arrays, multirow_stacks_rows_of_their_own_heights_about_y_zero) {
    // N = 2, W = 1 mm, NR = 3, heights (2, 4, 2) mm, K = 0.5 mm, Ky = 1 mm, NX = 1, NY = 2
    const double ap = build(st, h, {1012.0, 2.0, 1 * mm, 3.0, arg{2 * mm, 4 * mm, 2 * mm}, 0.5 * mm, 1 * mm, 1.0, 2.0,
                                    arg{0.0, 0.0, 0.04}});
    const rect_table t = rects_of(st, h, ap);
    ASSERT_EQ(t.count(), 12u);
    EXPECT_EQ(st.apertures[static_cast<std::size_t>(ap)]->name, "Linear multi-row array transducer");
    const double row_y[] = {-4 * mm, 0.0, 4 * mm};
    const double row_h[] = {2 * mm, 4 * mm, 2 * mm};
    for (std::size_t k = 0; k < 12; ++k) {
        // Elements run along x first and then up the rows: with N = 2, element 5 is row 2, column
        // 1.
        const int e = t.element(k);  // element r*N + i
        const int r = e / 2, i = e % 2;
        EXPECT_NEAR(t.element_center(k).x, (i == 0 ? -0.75 : 0.75) * mm, 1e-18);
        EXPECT_NEAR(t.element_center(k).y, row_y[r], 1e-18);
        EXPECT_NEAR(t.height(k), row_h[r] / 2, 1e-18);
        // sub-rows split the row in two, lower half first
        EXPECT_NEAR(t.center(k).y, row_y[r] + (t.index(k) == 0 ? -0.25 : 0.25) * row_h[r], 1e-18);
        EXPECT_EQ(t.center(k).z, 0.0);
    }
    // Six values for 2 x 3 elements; the two sub-rows of an element share one.
    EXPECT_EQ(st.apertures[static_cast<std::size_t>(ap)]->apodization_line[0].values.size(), 6u);
}

TEST_F(linear_arrays, elevation_focused_rows_are_equal_angles_on_the_lens_cylinder) {
    const double H = 5 * mm, Rf = 20 * mm;
    const int NY = 5;
    const double ap = build(st, h, {1003.0, 2.0, 1 * mm, H, 0.2 * mm, Rf, 1.0, static_cast<double>(NY),
                                    arg{0.0, 0.0, 0.04}});
    const rect_table t = rects_of(st, h, ap);
    ASSERT_EQ(t.count(), 10u);
    EXPECT_EQ(st.apertures[static_cast<std::size_t>(ap)]->name, "Linear elevation focused array transducer");
    // Half the opening angle is asin(H / (2 Rf)) = asin(2.5 / 20), about 0.1253 rad. The cylinder
    // axis then lies at z = Rf cos(theta), about 19.843 mm, which puts the edges of the lens at z
    // = 0 and its deepest line at 19.843 - 20 = -0.157 mm.
    const double theta = std::asin(0.125);
    const double zf = Rf * std::cos(theta);
    for (std::size_t k = 0; k < t.count(); ++k) {
        // centre: the surface at y = 0, about 0.1569 mm behind the edges
        EXPECT_NEAR(t.element_center(k).z, -(Rf - Rf * std::cos(theta)), 1e-15);
        EXPECT_NEAR(t.element_center(k).z, -0.1569e-3, 1e-7);
        EXPECT_EQ(t.element_center(k).y, 0.0);
        // row j spans the angles -theta + j*2theta/NY ... -theta + (j+1)*2theta/NY
        const int j = t.index(k);
        // Each of the five rows takes 2 theta / 5, about 0.0501 rad: row 0 runs from -0.1253 to
        // -0.0752 rad, and row 2 straddles y = 0.
        const double a0 = -theta + j * 2 * theta / NY, a1 = a0 + 2 * theta / NY;
        EXPECT_NEAR(t.corner(k, 0).y, Rf * std::sin(a0), 1e-15);
        // The height is the extent of the row in y, the difference of the two sines, and not the
        // slightly longer slanted chord.
        EXPECT_NEAR(t.height(k), Rf * (std::sin(a1) - std::sin(a0)), 1e-15);
        EXPECT_NEAR(t.tan_xz(k), 0.0, 1e-12);
        for (int c = 0; c < 4; ++c) {
            const point3 p = t.corner(k, c);
            // Every corner must lie at distance Rf from the axis (y = 0, z = zf). The squares are
            // compared, so 1e-15 m^2 allows a radial error of about 2.5e-14 m.
            EXPECT_NEAR(p.y * p.y + (p.z - zf) * (p.z - zf), Rf * Rf, 1e-15);
        }
    }
    // the outermost corners touch z = 0 at y = -+2.5 mm
    EXPECT_NEAR(t.corner(0, 0).y, -2.5 * mm, 1e-15);
    EXPECT_NEAR(t.corner(0, 0).z, 0.0, 1e-15);
    // With NX = 1 and NY = 5, rectangle 4 is the top row of element 0, and corner 1 is on its
    // upper edge.
    EXPECT_NEAR(t.corner(4, 1).y, 2.5 * mm, 1e-15);
    EXPECT_NEAR(t.corner(4, 1).z, 0.0, 1e-15);
}

// With a single row the 0.1 mm row gap has nothing to separate, so 1013 must put its elements
// where 1003 does. Only element centres are compared, because the two divide the height
// differently: 1013 into equal heights of H / 4 = 1.25 mm, 1003 into equal angles, giving about
// 1.2475 mm for the outer rows and 1.2525 mm for the inner ones.
TEST_F(linear_arrays, focused_multirow_of_one_row_matches_focused_array_centres_with_equal_height_rows) {
    const double W = 0.3 * mm, H = 5 * mm, K = 0.07 * mm, Rf = 20 * mm;
    const double fa = build(st, h, {1003.0, 4.0, W, H, K, Rf, 1.0, 4.0, arg{0.0, 0.0, 0.04}});
    const double fm = build(st, h, {1013.0, 4.0, W, 1.0, arg{H}, K, 0.1 * mm, Rf, 1.0, 4.0, arg{0.0, 0.0, 0.04}});
    const rect_table a = rects_of(st, h, fa);
    const rect_table b = rects_of(st, h, fm);
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(st.apertures[static_cast<std::size_t>(fm)]->name,
              "Linear multi-row elevation focused array transducer");
    for (std::size_t k = 0; k < a.count(); ++k) {
        EXPECT_NEAR(a.element_center(k).x, b.element_center(k).x, 1e-18);
        EXPECT_NEAR(a.element_center(k).y, b.element_center(k).y, 1e-18);
        EXPECT_NEAR(a.element_center(k).z, b.element_center(k).z, 1e-18);
        EXPECT_NEAR(b.height(k), H / 4, 1e-18);
    }
    // equal angles make the outer rows of the focused array shorter than its inner ones
    EXPECT_LT(a.height(0), a.height(1));
}

// Along a row, 1001, 1003 and 1012 add W and then K to the previous centre while 1013 computes
// start + i*W + i*K. For these sizes the two differ in the last bit from element 2 on.
TEST_F(linear_arrays, element_centres_are_accumulated_or_computed_to_the_last_bit) {
    const int N = 8;
    const double W = 0.3e-3, K = 0.07e-3;
    const double x0 = (1 - N) * (W + K) * 0.5;
    std::vector<double> accumulated, computed;
    double x = x0;
    for (int i = 0; i < N; ++i) {
        // Stored before stepping, so both lists begin with the same x0 = -7 * 0.37 / 2 = -1.295
        // mm.
        accumulated.push_back(x);
        computed.push_back(x0 + i * W + i * K);
        // W and K are added in two steps on purpose: adding their sum in one step can round
        // differently and would no longer match the last bit.
        x = x + W;
        x = x + K;
    }
    // Guards the test itself: with sizes for which both ways round alike, the comparisons below
    // could not tell them apart.
    ASSERT_NE(accumulated[2], computed[2]);

    // Each call has one row and one sub-rectangle per element, so rectangle k is element k and the
    // centres can be compared by index.
    const std::vector<std::vector<arg>> calls = {
        {1001.0, 8.0, W, 2 * mm, K, 1.0, 1.0, arg{0.0, 0.0, 0.04}},
        {1003.0, 8.0, W, 2 * mm, K, 20 * mm, 1.0, 1.0, arg{0.0, 0.0, 0.04}},
        {1012.0, 8.0, W, 1.0, arg{2 * mm}, K, 0.0, 1.0, 1.0, arg{0.0, 0.0, 0.04}},
        {1013.0, 8.0, W, 1.0, arg{2 * mm}, K, 0.0, 20 * mm, 1.0, 1.0, arg{0.0, 0.0, 0.04}},
    };
    for (const auto& call : calls) {
        const double ap = build(st, h, call);
        const rect_table t = rects_of(st, h, ap);
        ASSERT_EQ(t.count(), 8u);
        // The first argument of the call is its code, which selects the list to expect.
        const std::vector<double>& expected = call[0].values[0] == 1013.0 ? computed : accumulated;
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(t.element_center(k).x, expected[k]) << "code " << call[0].values[0] << " element " << k;
    }
}

TEST_F(linear_arrays, unsafe_or_undefined_input_is_refused_before_anything_is_registered) {
    const arg f{0.0, 0.0, 0.04};
    // Each call has one bad argument among otherwise usable ones, so the message can be tied to
    // it. In the geometry cases the half-angle has no sine: H = 5 mm with Rf = 2 mm would need
    // asin(1.25), and the two rows of 3 mm with their 1 mm gap make 7 mm against 2 Rf = 6 mm. The
    // products 65536 * 65536 = 2^32 do not fit in 32 bits although each factor does.
    const std::vector<refusal> cases = {
        {{1001.0, 0.0, mm, mm, 0.0, 1.0, 1.0, f}, "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1001.0, 2.0, mm, mm, 0.0, 0.4, 1.0, f}, "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1003.0, 2.0, mm, mm, 0.0, 0.02, 1.0, -1.0, f}, "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1012.0, 2.0, mm, 0.0, arg{mm}, 0.0, 0.0, 1.0, 1.0, f}, "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1001.0, NAN, mm, mm, 0.0, 1.0, 1.0, f},
         "Error: Argument out of range: xdc_linear_array: N must be an integer from -2147483648 to 2147483647"},
        {{1012.0, 2.0, mm, 3.0, arg{mm, mm}, 0.0, 0.0, 1.0, 1.0, f}, "Error: Heights vector must have one value for each row"},
        {{1013.0, 2.0, mm, 2.0, arg::empty(), 0.0, 0.0, 0.02, 1.0, 1.0, f}, "Error: Heights vector must have one value for each row"},
        {{1001.0, 2.0, mm, mm, 0.0, 1.0, 1.0, arg{0.0, 0.04}}, "Error: Focus point must have three values"},
        // H above 2 Rf, Rf zero, T above 2 Rf; values that are not finite numbers
        {{1003.0, 2.0, mm, 5 * mm, 0.0, 2 * mm, 1.0, 1.0, f}, undefined_geometry("xdc_focused_array")},
        {{1003.0, 2.0, mm, 5 * mm, 0.0, 0.0, 1.0, 1.0, f}, undefined_geometry("xdc_focused_array")},
        {{1013.0, 2.0, mm, 2.0, arg{3 * mm, 3 * mm}, 0.0, 1 * mm, 3 * mm, 1.0, 1.0, f},
         undefined_geometry("xdc_focused_multirow")},
        {{1001.0, 2.0, mm, NAN, 0.0, 1.0, 1.0, f}, "Error: xdc_linear_array: height must be finite (no NaN or Inf)"},
        {{1001.0, 2.0, mm, mm, -INFINITY, 1.0, 1.0, f}, "Error: xdc_linear_array: kerf must be finite (no NaN or Inf)"},
        {{1003.0, 2.0, mm, mm, 0.0, NAN, 1.0, 1.0, f}, "Error: xdc_focused_array: Rfocus must be finite (no NaN or Inf)"},
        {{1012.0, 2.0, mm, 2.0, arg{mm, NAN}, 0.0, 0.0, 1.0, 1.0, f}, "Error: xdc_linear_multirow: heights must be finite (no NaN or Inf)"},
        {{1001.0, 2.0, mm, mm, 0.0, 1.0, 1.0, arg{0.0, 0.0, NAN}}, "Error: xdc_linear_array: focus must be finite (no NaN or Inf)"},
        {{1001.0, arg::str("ab"), mm, mm, 0.0, 1.0, 1.0, f}, "Error: xdc_linear_array: N must be a real number or matrix, not char"},
        {{1001.0, 2.0, arg::str("abc"), mm, 0.0, 1.0, 1.0, f}, "Error: xdc_linear_array: width must be a real number or matrix, not char"},
        // N*NR and NX*NY beyond 32 bits
        {{1012.0, 65536.0, mm, 65536.0, arg::column(std::vector<double>(65536, mm)), 0.0, 0.0, 1.0, 1.0, f},
         "Error: Not possible to allocate storage for signal"},
        {{1001.0, 1.0, mm, mm, 0.0, 65536.0, 65536.0, f}, "Error: Not possible to allocate storage for signal"},
        {{1001.0, mm}, "Internal Error 5: Too few parameters to define linear array transducer"},
        {{1012.0, 1.0, mm, 1.0, arg{mm}, 0.0, 0.0, 1.0, 1.0}, "Internal Error 5: Too few parameters to define linear multi-row array transducer"},
        {{1003.0, 1.0, mm, mm, 0.0, 0.02, 1.0, 1.0}, "Internal Error 5: Too few parameters to define focused array transducer"},
        {{1013.0, 1.0, mm, 1.0, arg{mm}, 0.0, 0.0, 0.02, 1.0, 1.0},
         "Internal Error 5: Too few parameters to define linear multi-row, elevation focused array transducer"},
    };
    expect_refusals(*this, cases);
}

TEST_F(linear_arrays, debug_option_names_each_constructor_first) {
    const arg f{0.0, 0.0, 0.04};
    // The smallest valid call of each kind, paired with the constructor name expected for it.
    const std::vector<std::pair<std::vector<arg>, std::string>> calls = {
        {{1001.0, 1.0, mm, mm, 0.0, 1.0, 1.0, f}, "xdc_linear_array"},
        {{1012.0, 1.0, mm, 1.0, arg{mm}, 0.0, 0.0, 1.0, 1.0, f}, "xdc_linear_multirow"},
        {{1003.0, 1.0, mm, mm, 0.0, 0.02, 1.0, 1.0, f}, "xdc_focused_array"},
        {{1013.0, 1.0, mm, 1.0, arg{mm}, 0.0, 0.0, 0.02, 1.0, 1.0, f}, "xdc_focused_multirow"},
    };
    expect_debug_names(*this, calls);
}

}  // namespace
}  // namespace ekvara::testing
