// Apertures of triangles: xdc_triangles (1023) and xdc_triangles_old (1020) with their
// grouping, defaults and refusals; conversion of rectangles by xdc_convert (1030) and by the
// option use_triangles, with the warnings of round apertures; the triangle parts of xdc_show
// and xdc_get; and the triangle response of a lone element as calc_scat_all uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "constructor_checks.h"
#include "field_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// Drives the aperture code through numbered commands sent with h.call against the state st, then
// checks the outcome from several sides. The row builders make matrix input, the fixture turns it
// into an aperture handle, and results are read from the aperture object, from the table command
// 1101, or as printed text that h.take() collects. Output left over from an earlier call would
// spoil a text comparison, so tests that check text drain it first. Elements are numbered from 1
// in the input rows but from 0 in the tables and in physical[].
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double mm = 1e-3;

// One row of the 1023 matrix: element `number`, corners (x, y) in mm at z = 0, weight.
std::vector<double> tri_row(double number, double x0, double y0, double x1, double y1, double x2, double y2,
                            double apod = 1.0) {
    // Corners are given in mm and stored in metres, so a corner at 2 goes in as 2e-3. The weight
    // is the last of the 11 values; a test that needs a short row can drop it with pop_back().
    return {number, x0 * mm, y0 * mm, 0, x1 * mm, y1 * mm, 0, x2 * mm, y2 * mm, 0, apod};
}

// The 26-value rectangle row of 1021 for a w x h rectangle at (cx, cy) lifted by tilt * x in z.
std::vector<double> rect_row(double number, double cx, double cy, double w, double h, double tilt = 0.0) {
    // Corners run round the rectangle as (x0, y0), (x0, y1), (x1, y1), (x1, y0), so corners 0 and
    // 2 are opposite ends of a diagonal. w stays the extent along x even when tilt lifts the
    // rectangle, which makes the true sloping edge longer than w.
    const double x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    return {number, x0, y0, tilt * x0, x0, y1, tilt * x0, x1, y1, tilt * x1, x1, y0, tilt * x1,
            0.5, w, h, cx, cy, tilt * cx};
}

// Triangle table as returned by 1101, one column per triangle. Rows 0 to 2 hold the zero-based
// element, the index within that element and the weight; rows 3 to 5 hold the element centre, and
// three rows for each corner follow.
struct tri_table {
    result_matrix m;
    std::size_t count() const { return m.cols; }
    // Corner c of triangle k starts at row 6 + 3 * c, so c = 2 reads rows 12 to 14, the last of
    // the 15. There is no range check here: c must be 0, 1 or 2.
    point3 corner(std::size_t k, int c) const { return {m(6 + 3 * c, k), m(7 + 3 * c, k), m(8 + 3 * c, k)}; }
};

struct triangles_test : constructor_test {
    // The argument 2.0 asks 1101 for triangles. The check does not stop the test, because a
    // function that returns a value cannot use ASSERT_TRUE; h.error is printed to show why the
    // call failed.
    tri_table tris_of(double handle) {
        EXPECT_TRUE(h.call(st, {1101.0, handle, 2.0})) << h.error;
        return tri_table{h.results.at(0)};
    }
    // Needs one row in centers for each element up to the highest number used, including numbers
    // that no triangle row names. The focus is fixed at 40 mm on the z axis.
    double triangles(const std::vector<std::vector<double>>& rows, const arg& centers) {
        return build(st, h, {1023.0, element_matrix(rows), centers, arg{0.0, 0.0, 0.04}});
    }
};

TEST_F(triangles_test, xdc_triangles_groups_rows_and_lists_them_in_xdc_get) {
    // Element 2 is skipped on purpose. Its centre row must still be there to make three rows, but
    // the odd values 9, 9, 9 must not reach the aperture, which the zero centre below confirms.
    const double handle = triangles({tri_row(1, 0, 0, 1, 0, 0, 1, 0.5), tri_row(1, 1, 0, 1, 1, 0, 1),
                                     tri_row(3, 2, 0, 3, 0, 2, 1, 0.25)},
                                    arg::rows_of({{1e-3, 0, 0}, {9, 9, 9}, {3e-3, 0, 0}}));
    const aperture& a = ap(handle);
    EXPECT_EQ(a.name, "User defined transducer using triangles");
    EXPECT_EQ(a.has_rect, 0);
    EXPECT_EQ(a.has_tri, 1);
    EXPECT_EQ(a.has_lines, 0);
    ASSERT_EQ(a.n_physical(), 3);
    EXPECT_EQ(a.physical[1].n_tri(), 0);  // never named: empty, centre (0, 0, 0)
    EXPECT_EQ(a.physical[1].center.x, 0.0);
    const tri_table t = tris_of(handle);
    ASSERT_EQ(t.m.rows, 15u);
    ASSERT_EQ(t.count(), 3u);
    // Input element 3 is listed as 2, and its only triangle has index 0. Then come the weight
    // 0.25, the centre from the third centre row, and the corners converted from mm.
    const std::vector<double> third = {2, 0, 0.25, 3e-3, 0, 0, 2e-3, 0, 0, 3e-3, 0, 0, 2e-3, 1e-3, 0};
    for (std::size_t r = 0; r < 15; ++r) EXPECT_EQ(t.m(r, 2), third[r]) << r;
    EXPECT_EQ(t.m(1, 1), 1.0);  // the second triangle of element 1
    EXPECT_EQ(t.m(2, 0), 0.5);
    // Unit apodization and the focus delays of the frame; no conversion even with use_triangles.
    EXPECT_EQ(a.apodization_line.front().values, (std::vector<double>{1.0, 1.0, 1.0}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_lines"), 0.0}));
    // Set directly in the state, so that the next constructor runs with conversion switched on.
    // One input triangle must still give one triangle, not two.
    st.use_triangles = 1;
    EXPECT_EQ(ap(triangles({tri_row(1, 0, 0, 1, 0, 0, 1)}, arg{0.0, 0.0, 0.0})).physical[0].n_tri(), 1);
}

TEST_F(triangles_test, xdc_triangles_old_makes_one_element_focused_at_infinity) {
    const arg corners = arg::rows_of({{0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0}, {1e-3, 0, 0, 1e-3, 1e-3, 0, 0, 1e-3, 0}});
    // The two weight levels must stay apart: 0.5 and 0.75 belong to the triangles and appear in
    // the table, while the final 0.3 weights the whole element and goes into its apodization time
    // line.
    const double handle = build(st, h, {1020.0, corners, arg{0.5, 0.75}, arg{1e-3, 2e-3, 0.0}, 0.3});
    const aperture& a = ap(handle);
    EXPECT_EQ(a.name, "Physical element made of triangles");
    EXPECT_EQ(a.has_tri, 1);
    EXPECT_EQ(a.has_rect, 0);
    ASSERT_EQ(a.n_physical(), 1);
    EXPECT_EQ(a.physical[0].center.y, 2e-3);
    // Infinity is represented by a finite depth of 1e30 on the z axis, paired with a stored delay
    // of exactly zero.
    EXPECT_EQ(a.focus_line.front().point.z, 1e30);
    EXPECT_EQ(a.focus_line.front().delays, (std::vector<double>{0.0}));
    EXPECT_EQ(a.apodization_line.front().values, (std::vector<double>{0.3}));
    const tri_table t = tris_of(handle);
    ASSERT_EQ(t.count(), 2u);
    EXPECT_EQ(t.m(2, 1), 0.75);
    EXPECT_EQ(t.corner(1, 1).y, 1e-3);
}

TEST_F(triangles_test, malformed_triangle_input_is_refused_before_anything_changes) {
    // Serves both as a valid one-row centre matrix and as a valid focus point, so the entries that
    // use it fail only on the argument under test.
    const arg one = arg{0.0, 0.0, 0.0};
    std::vector<double> ten = tri_row(1, 0, 0, 1, 0, 0, 1);
    // Drops the weight and leaves 10 of the 11 columns.
    ten.pop_back();
    std::vector<double> nan_apod = tri_row(1, 0, 0, 1, 0, 0, 1, nan);
    const arg corners = arg::rows_of({{0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0}});
    const std::string too_few = "Internal Error 5: Too few parameters to define aperture with triangles";
    // Each entry pairs a command with the message it must produce, and breaks one rule at a time.
    // Entries with two elements therefore pass two centre rows, or the centre check could answer
    // instead. The row that names only element 2 does the opposite: the highest number makes two
    // elements, so a single centre row is too few.
    expect_refusals(*this, {
        {{1023.0, element_matrix({tri_row(1, 0, 0, 1, 0, 0, 1)}), one}, too_few},
        {{1023.0, arg::empty(), one, one}, "Error: Element matrix is empty"},
        {{1023.0, element_matrix({ten}), one, one}, "Error: Element matrix has too few columns"},
        {{1023.0, element_matrix({tri_row(1.5, 0, 0, 1, 0, 0, 1), tri_row(2, 0, 0, 1, 0, 0, 1)}),
          arg::rows_of({{0, 0, 0}, {0, 0, 0}}), one},
         "Error: Illegal physical element number in element matrix"},
        {{1023.0, element_matrix({tri_row(1, 0, 0, 1, 0, 0, 1), tri_row(2, 0, 0, 1, 0, 0, 1), tri_row(1, 0, 0, 1, 0, 0, 1),
                                  tri_row(2, 0, 0, 1, 0, 0, 1)}),
          arg::rows_of({{0, 0, 0}, {0, 0, 0}}), one},
         "Error: Rows of one physical element must be consecutive"},
        {{1023.0, element_matrix({nan_apod}), one, one}, "Error: Element matrix contains a value that is not finite"},
        {{1023.0, element_matrix({tri_row(2, 0, 0, 1, 0, 0, 1)}), one, one},
         "Error: Center matrix must have one row for each physical element and three columns"},
        {{1023.0, element_matrix({tri_row(1, 0, 0, 1, 0, 0, 1)}), one, arg{0.0, 0.0}},
         "Error: Focus point must have three values"},
        {{1020.0, corners, arg{1.0}, one}, too_few},
        {{1020.0, arg::empty(), arg{1.0}, one, 1.0}, "Error: Element matrix is empty"},
        {{1020.0, arg::rows_of({{0, 0, 0, 1e-3, 0, 0, 0, 1e-3}}), arg{1.0}, one, 1.0},
         "Error: Element matrix has too few columns"},
        {{1020.0, arg::rows_of({{0, 0, 0, 1e-3, nan, 0, 0, 1e-3, 0}}), arg{1.0}, one, 1.0},
         "Error: Element matrix contains a value that is not finite"},
        {{1020.0, corners, arg::empty(), one, 1.0}, "Error: Apodization vector must have one value for each triangle"},
        {{1020.0, corners, arg{nan}, one, 1.0}, "Error: Apodization values must be finite"},
        {{1020.0, corners, arg{1.0}, arg{0.0, 0.0}, 1.0}, "Error: Center point must have three values"},
        {{1020.0, corners, arg{1.0}, one, nan}, "Error: Apodization values must be finite"},
    });
}

TEST_F(triangles_test, debug_names_the_triangle_commands) {
    expect_debug_names(*this, {{{1023.0, element_matrix({tri_row(1, 0, 0, 1, 0, 0, 1)}), arg{0.0, 0.0, 0.0},
                                 arg{0.0, 0.0, 0.0}},
                                "xdc_triangles"},
                               {{1020.0, arg::rows_of({{0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0}}), arg{1.0}, arg{0.0, 0.0, 0.0}, 1.0},
                                "xdc_triangles_old"}});
    // Discards the text of the calls above, so the comparison below sees only the conversion's own
    // message.
    h.take();
    // Handles are indexes into st.apertures, so 0 is a valid handle and means the first slot,
    // which must hold an aperture for this call to succeed.
    ASSERT_TRUE(h.call(st, {1030.0, 0.0})) << h.error;
    EXPECT_EQ(h.take(), "Ekvara debug message: Converting aperture to triangles. Calling xdc_convert \n");
}

TEST_F(triangles_test, conversion_cuts_every_rectangle_along_its_diagonal) {
    // Two elements of two rectangles each, one of them tilted out of z = 0.
    const double handle = build(st, h, {1021.0,
                                        element_matrix({rect_row(1, 0, 0, 1e-3, 2e-3), rect_row(1, 1e-3, 0, 1e-3, 2e-3),
                                                        rect_row(2, 3e-3, 0, 2e-3, 1e-3, 0.5),
                                                        rect_row(2, 5e-3, 0, 2e-3, 1e-3, 0.5)}),
                                        arg::rows_of({{0, 0, 0}, {4e-3, 0, 0}}), arg{0.0, 0.0, 0.04}});
    // Must be read before the conversion, which empties the rectangle lists; the table taken
    // afterwards has no columns.
    const rect_table before = rects_of(st, h, handle);
    ASSERT_TRUE(h.call(st, {1030.0, handle})) << h.error;
    const aperture& a = ap(handle);
    EXPECT_EQ(a.has_rect, 0);
    EXPECT_EQ(a.has_tri, 1);
    const tri_table t = tris_of(handle);
    ASSERT_EQ(t.count(), 8u);
    EXPECT_EQ(rects_of(st, h, handle).count(), 0u);
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t half = 0; half < 2; ++half) {
            // Rectangle k becomes triangles 2k and 2k + 1. The index within the element doubles in
            // the same way: rectangle 3 is the second of its element, index 1, so triangles 6 and
            // 7 carry indexes 2 and 3.
            const std::size_t j = 2 * k + half;
            EXPECT_EQ(t.m(0, j), before.element(k));
            EXPECT_EQ(t.m(1, j), 2.0 * before.index(k) + half);
            EXPECT_EQ(t.m(2, j), 0.5);
            EXPECT_EQ(t.corner(j, 0).x, before.corner(k, 0).x);
            // Both halves keep corners 0 and 2, the ends of the shared diagonal, and differ in the
            // middle corner: 1 for the first half, 3 for the second. Those two lie on opposite y
            // edges, so comparing y tells the halves apart.
            EXPECT_EQ(t.corner(j, 1).y, before.corner(k, half ? 3 : 1).y);
            EXPECT_EQ(t.corner(j, 2).z, before.corner(k, 2).z);
        }
        // The halves' areas add up to the rectangle's, tilted or not.
        double area = 0.0;
        for (std::size_t j = 2 * k; j < 2 * k + 2; ++j) {
            const point3 a = t.corner(j, 0), b = t.corner(j, 1), c = t.corner(j, 2);
            const point3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
            // Cross product of two edges; half its length is the triangle's area in any
            // orientation, so the tilted rectangles need no special case.
            const point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            area += 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        }
        // Rectangles 2 and 3 are the tilted ones. An x extent w rises by 0.5 w, giving an edge of
        // w * sqrt(1 + 0.25); for 2 mm by 1 mm the area is about 2.236e-6 square metres instead of
        // 2e-6.
        const double tilt = k >= 2 ? std::sqrt(1.25) : 1.0;  // the width edge rises by 0.5 per metre of x
        EXPECT_NEAR(area, before.width(k) * before.height(k) * tilt, 1e-18) << k;
    }
}

TEST_F(triangles_test, conversion_edge_cases) {
    // Twice: nothing is added the second time.
    const double rects = build(st, h, {1021.0, element_matrix({rect_row(1, 0, 0, 1e-3, 1e-3)}), arg{0.0, 0.0, 0.0},
                                       arg{0.0, 0.0, 0.04}});
    ASSERT_TRUE(h.call(st, {1030.0, rects}));
    ASSERT_TRUE(h.call(st, {1030.0, rects}));
    EXPECT_EQ(ap(rects).physical[0].n_tri(), 2);
    // Triangles and rectangles in one element: the old triangles stay in front.
    aperture& mixed = *st.apertures[static_cast<std::size_t>(rects)];
    // Added straight to the element without touching has_rect, which the earlier conversion
    // cleared. The conversion therefore has to go by the rectangles it finds, not by that flag.
    mixed.physical[0].rects.push_back(rect_element{});
    // The value 7 occurs nowhere else in this aperture, so finding it in triangle 2 proves that
    // the new triangles were appended after the old pair.
    mixed.physical[0].rects.back().corners[0] = {7, 7, 7};
    mixed.physical[0].rects.back().apodization = 2.0;
    // A copy, not a reference: the conversion grows the vector, which may move its elements and
    // leave a reference dangling.
    const tri_element first = mixed.physical[0].tris[0];
    ASSERT_TRUE(h.call(st, {1030.0, rects})) << h.error;
    ASSERT_EQ(mixed.physical[0].n_tri(), 4);
    EXPECT_EQ(mixed.physical[0].tris[0].corners[1].y, first.corners[1].y);
    EXPECT_EQ(mixed.physical[0].tris[2].corners[0].x, 7.0);
    // Triangle 3 is the second half of the added rectangle, so this shows the weight is carried
    // over to the later half as well.
    EXPECT_EQ(mixed.physical[0].tris[3].apodization, 2.0);
    EXPECT_EQ(mixed.physical[0].n_rect(), 0);
    // An aperture of line elements only changes its flags.
    mixed.has_lines = 1;
    // The flags are set opposite to the expected result, so the checks below pass only if the
    // conversion really writes them. The element has neither rectangles nor triangles left, and
    // has_lines must survive.
    mixed.has_tri = 0;
    mixed.has_rect = 1;
    mixed.physical[0].tris.clear();
    ASSERT_TRUE(h.call(st, {1030.0, rects})) << h.error;
    EXPECT_EQ(mixed.has_rect, 0);
    EXPECT_EQ(mixed.has_tri, 1);
    EXPECT_EQ(mixed.has_lines, 1);
    EXPECT_EQ(mixed.physical[0].n_tri(), 0);
    // The handle errors and the argument count.
    EXPECT_FALSE(h.call(st, {1030.0}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to convert aperture to triangles");
    // A handle that was never given out and one that was freed are refused with different
    // messages, so both are tried.
    EXPECT_FALSE(h.call(st, {1030.0, 5.0}));
    EXPECT_EQ(h.error, "Ekvara error: This aperture has not been defined");
    free_aperture_handle(st, h, rects);
    EXPECT_FALSE(h.call(st, {1030.0, rects}));
    EXPECT_EQ(h.error, "Ekvara error: This aperture has been freed and is not defined");
}

TEST_F(triangles_test, use_triangles_converts_constructors_and_round_ones_warn) {
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_triangles"), 1.0}));
    st.quiet = 0;
    const double array = build(st, h, {1001.0, 4.0, 1e-3, 5e-3, 1e-4, 1.0, 2.0, arg{0.0, 0.0, 0.04}});
    EXPECT_EQ(ap(array).has_tri, 1);
    // Each element is divided 1 by 2, which gives two rectangles and so four triangles.
    EXPECT_EQ(ap(array).physical[0].n_tri(), 4);
    EXPECT_EQ(ap(array).physical[0].n_rect(), 0);
    // The linear array must convert silently; only the round shapes below print a warning. Taking
    // the text here also clears it for the next check.
    EXPECT_EQ(h.take(), "");
    const std::string tail = " apertures.\n         Some approximation in the responses might occur.\n";
    build(st, h, {1010.0, 2e-3, 1e-3});
    EXPECT_EQ(h.take(), "Warning: Triangles are currently not fully supported for piston" + tail);
    build(st, h, {1011.0, 2e-3, 20e-3, 1e-3});
    EXPECT_EQ(h.take(), "Warning: Triangles are currently not fully supported for concave" + tail);
    // Quiet mode drops the message only. The conversion must still take place, as the triangle
    // count below shows.
    st.quiet = 1;
    const double quiet = build(st, h, {1010.0, 2e-3, 1e-3});
    EXPECT_EQ(h.take(), "");
    // With 1 mm squares over a 2 mm radius, a 4 by 4 grid has 16 squares. The four corner ones
    // have centres about 2.12 mm out and fall away, leaving 12 rectangles and 24 triangles.
    EXPECT_EQ(ap(quiet).physical[0].n_tri(), 2 * 12);
}

TEST_F(triangles_test, xdc_show_lists_the_triangles) {
    const double handle = triangles({tri_row(1, 0, 0, 1, 0, 0, 1, 0.5), tri_row(1, 1, 0, 1.25, 1, -0.5, 1.5)},
                                    arg{1e-3, 0.0, 0.0});
    h.take();
    ASSERT_TRUE(h.call(st, {1100.0, handle, 1.0})) << h.error;
    const std::string text = h.take();
    const std::string expected =
        "Physical element number 1 consists of 0 rectangles and 2 triangles and 0 line elements \n"
        "The center point is at (x,y,z) = (    1.0000,     0.0000,     0.0000) mm. \n"
        "    Triangular elements: \n"
        "    Corners are given by (all measures in mm):  \n"
        "    No.     Apodization           (1)                      (2)                      (3)  \n"
        "       1    0.50  (  0.00,   0.00,   0.00) (  1.00,   0.00,   0.00) (  0.00,   1.00,   0.00) \n"
        "       2    1.00  (  1.00,   0.00,   0.00) (  1.25,   1.00,   0.00) ( -0.50,   1.50,   0.00) \n";
    // Whatever is printed ahead of the element listing is skipped, but the comparison runs to the
    // end of the text, so anything printed after the last triangle would fail it.
    const std::size_t at = text.find("Physical element number 1");
    // Has to stop the test here, since substr throws when given npos as its start.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at), expected);
}

TEST_F(triangles_test, a_lone_element_of_triangles_in_calc_scat_all_is_its_plain_response) {
    // One element, no focusing delay, unit weight: calc_scat_all's one pair is calc_scat's signal.
    const double handle = triangles({tri_row(1, -2, -1, 0.5, 2.5, 2, -1), tri_row(1, -2, -1, 2, -1, 0, -3)},
                                    arg{0.0, 0.0, 0.0});
    // Replaces the 40 mm focus set by the constructor with a single zero delay valid from time 0,
    // so no focusing shift enters either signal.
    ASSERT_TRUE(h.call(st, {1061.0, handle, arg{0.0}, arg{0.0}})) << h.error;
    const arg points = field_points({{1 * mm, 0.5 * mm, 6 * mm}, {-3 * mm, 2 * mm, 9 * mm}});
    const arg amps = arg::column({1.0, 0.5});
    // The same handle serves as transmitter and receiver. The scatterers lie off the axis at
    // different depths and have unequal amplitudes, so a mix-up of points or weights would show in
    // the comparison.
    const field_column scat = run_field(st, h, {4005.0, handle, handle, points, amps});
    const field_column all = run_field(st, h, {4007.0, handle, handle, points, amps, 1.0});
    expect_same_samples(all, scat, 1e-12, "calc_scat_all of one element");
}

TEST_F(triangles_test, delays_out_of_range_end_the_calculation) {
    const double handle = triangles({tri_row(1, -2, -1, 0.5, 2.5, 2, -1)}, arg{0.0, 0.0, 0.0});
    // An infinite delay is refused where it enters; finite ones too large for the time axis
    // end the calculation.
    EXPECT_FALSE(h.call(st, {1061.0, handle, arg{0.0}, arg{std::numeric_limits<double>::infinity()}}));
    EXPECT_EQ(h.error, "Error: xdc_times_focus: delays must be finite (no NaN or Inf)");
    // Both signs are tried because the time can leave its range at either end. The values are
    // finite, so 1061 accepts them, yet no 64-bit sample index can hold a time of that size.
    for (double delay : {1e300, -1e300}) {
        ASSERT_TRUE(h.call(st, {1061.0, handle, arg{0.0}, arg{delay}})) << h.error;
        // Taken after the delay is stored, so that only the failing field calculation is measured.
        // Equal values afterwards mean the early exit released what it had allocated.
        const int64_t bytes = st.bytes_in_use;
        EXPECT_FALSE(h.call(st, {4001.0, handle, field_points({{0, 0, 5 * mm}})}));
        EXPECT_EQ(h.error, "Error: Time or sample index out of range in field calculation") << delay;
        EXPECT_EQ(st.bytes_in_use, bytes);
    }
}

}  // namespace
}  // namespace ekvara::testing
