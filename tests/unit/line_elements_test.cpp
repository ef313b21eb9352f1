// Bounding-line elements: conversion of rectangles, the line apertures of 1022, 1031, the
// conversion at the end of the constructors and the report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// Put into single cells of an otherwise good matrix to show that such values are refused; never
// used as an expected result.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Has no newline at its end, so two reports in a row appear as this text twice, directly joined.
constexpr const char* few_crossings = "Internal error. Number of crossings is less than 4. Press RETURN: ";

// Rows given as one writes them, into a column-major host matrix.
arg matrix_of(const std::vector<std::vector<double>>& rows) {
    // The first row sets the width, so all rows must be equally long. An empty list gives a 0 x 0
    // matrix.
    const std::size_t m = rows.size(), n = m ? rows[0].size() : 0;
    std::vector<double> v(m * n);
    // Column-major order: the entry in row r and column c lands at r + c * m. In a matrix of 7
    // rows, row 2, column 3 goes to 2 + 3 * 7 = 23.
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = 0; c < n; ++c) v[r + c * m] = rows[r][c];
    return arg::matrix(m, n, v);
}

// Physical element 1: a 1 mm square [0, 1] x [0, 1] mm (line element 1) and the triangle
// (2, 0), (3, 0), (2, 1) mm (line element 2). Columns: element, line element, slope,
// vertical, intersection or x1, side.
const std::vector<std::vector<double>> square_and_triangle = {
    {1, 1, 0, 1, 0, 0},     {1, 1, 0, 1, 1e-3, 1},  {1, 1, 0, 0, 0, 1},  {1, 1, 0, 0, 1e-3, 0},
    {1, 2, 0, 0, 0, 1},     {1, 2, 0, 1, 2e-3, 0},  {1, 2, -1, 0, 3e-3, 0},
};

// Every test gets a fresh quiet session, so the first aperture it makes has handle 0 and the next
// one handle 1. The commands in the tests rely on these numbers.
struct line_elements : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { init_quiet(st, h); }

    // For commands that return a handle: the first result value is used as the index into the
    // aperture table. The table holds pointers, so the reference refers to the aperture itself and
    // lasts until that aperture is freed.
    aperture& call_ok(const std::vector<arg>& args) {
        EXPECT_TRUE(h.call(st, args)) << h.error;
        return *st.apertures.at(static_cast<std::size_t>(h.results.at(0).data[0]));
    }
    // The centres are all at the origin, one row per physical element.
    aperture& lines_aperture(const std::vector<std::vector<double>>& rows) {
        // The number of centres comes from the element number in the last row, so the rows must
        // end with the highest one: a last row starting with 2 gives two centres.
        const std::vector<std::vector<double>> centers(static_cast<std::size_t>(rows.back()[0]), {0.0, 0.0, 0.0});
        return call_ok({1022.0, matrix_of(rows), matrix_of(centers), arg{0.0, 0.0, 0.03}});
    }
};

// Exact comparison, which suits crossings computed from simple coordinates. Results that went
// through more arithmetic are compared with EXPECT_DOUBLE_EQ instead. z must be 0 because
// crossings lie in the element's own plane.
void expect_point(const point3& p, double x, double y) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, 0.0);
}

// A flat linear array under use_lines: both rotations are the identity, the edges become
// the two vertical and two horizontal lines with the element on their inner side, and the
// crossings come in pair order (0 x 1), (0 x 3), (1 x 2), (2 x 3).
TEST_F(line_elements, flat_array_elements_become_their_four_edges) {
    // Must come before the constructor, which converts its rectangles as its last step and only if
    // the option is set by then.
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_lines"), 1.0}));
    aperture& ap = call_ok({1001.0, 2.0, 1e-3, 4e-3, 5e-4, 1.0, 1.0, arg{0.0, 0.0, 0.03}});
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(ap.has_rect, 0);
    EXPECT_EQ(ap.has_lines, 1);
    ASSERT_EQ(ap.n_physical(), 2);
    // Two elements of 1 mm with a gap of 0.5 mm span 2.5 mm centred on the origin, so element 0
    // starts at x = -1.25 mm. Its height of 4 mm puts the lower edge at y = -2 mm.
    const double x0 = -1.25e-3, w = 1e-3, y0 = -2e-3, ht = 4e-3;
    // The conversion replaces the rectangles: none stay beside the line elements.
    for (const physical_element& pe : ap.physical) EXPECT_EQ(pe.n_rect(), 0);
    ASSERT_EQ(ap.physical[0].n_line_elements(), 1);
    const line_element& el = ap.physical[0].line_elements[0];
    EXPECT_EQ(el.cos_x, 1.0);
    EXPECT_EQ(el.sin_x, 0.0);
    EXPECT_EQ(el.cos_y, 1.0);
    EXPECT_EQ(el.sin_y, 0.0);
    EXPECT_EQ(el.zc, 0.0);
    EXPECT_EQ(el.apodization, 1.0);
    EXPECT_EQ(el.delay, 0.0);
    ASSERT_EQ(el.n_bounding_lines(), 4);
    struct expected_line {
        int vertical;
        double value;  // x1 or intersection
        int above_or_left;
    };
    // Order of the edges: left, top, right, bottom. The flag is 1 when the element lies to the
    // left of a vertical line or above a horizontal one, hence 0 for the left and top edges and 1
    // for the right and bottom ones.
    const expected_line lines[4] = {{1, x0, 0}, {0, y0 + ht, 0}, {1, x0 + w, 1}, {0, y0, 1}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const bounding_line& b = el.lines[k];
        EXPECT_EQ(b.vertical, lines[k].vertical);
        EXPECT_EQ(b.above_or_left, lines[k].above_or_left);
        if (b.vertical) {
            // Converted vertical edges get this huge slope and a `slope_sq1` of 0. That differs
            // from vertical lines given through 1022, where `slope_sq1` is worked out from the
            // slope.
            EXPECT_EQ(b.slope, 1.0000000000000001e60);
            EXPECT_EQ(b.slope_sq1, 0.0);
            EXPECT_DOUBLE_EQ(b.x1, lines[k].value);
        } else {
            EXPECT_EQ(b.slope, 0.0);
            // `slope_sq1` is the slope squared plus one, here 0 * 0 + 1.
            EXPECT_EQ(b.slope_sq1, 1.0);
            EXPECT_DOUBLE_EQ(b.intersection, lines[k].value);
        }
    }
    // Four lines make six pairs; the two pairs of parallel edges, (0 x 2) and (1 x 3), never meet,
    // which leaves four corners.
    ASSERT_EQ(el.n_crossings(), 4);
    EXPECT_DOUBLE_EQ(el.crossings[0].x, x0);
    EXPECT_DOUBLE_EQ(el.crossings[0].y, y0 + ht);
    EXPECT_DOUBLE_EQ(el.crossings[1].x, x0);
    EXPECT_DOUBLE_EQ(el.crossings[1].y, y0);
    EXPECT_DOUBLE_EQ(el.crossings[2].x, x0 + w);
    EXPECT_DOUBLE_EQ(el.crossings[2].y, y0 + ht);
    EXPECT_DOUBLE_EQ(el.crossings[3].x, x0 + w);
    EXPECT_DOUBLE_EQ(el.crossings[3].y, y0);
}

// A rectangle whose corner 3 lies at smaller x than corner 0 is mirrored in x (cos_x = -1),
// while its centre is used as stored: for a rectangle off the origin the centre then lies
// outside the mirrored one, the far edge takes the wrong side and only two crossings remain.
TEST_F(line_elements, mirrored_rectangle_keeps_its_stored_centre_as_reference) {
    // The corners 0 to 3 are at x = 4, 4, 2, 2 mm, so corner 3 has the smaller x and the mirrored
    // case applies. The last three values are the centre, (3, 0, 0) mm.
    const std::vector<double> row = {1, 4e-3, -1e-3, 0, 4e-3, 1e-3, 0, 2e-3, 1e-3, 0, 2e-3, -1e-3, 0,
                                     1, 2e-3, 2e-3, 3e-3, 0, 0};
    aperture& ap = call_ok({1021.0, matrix_of({row}), arg{3e-3, 0.0, 0.0}, arg{0.0, 0.0, 0.03}});
    // The option is off in this test, so the rectangles stay until 1031 converts them on request.
    ASSERT_TRUE(h.call(st, {1031.0, 0.0}));
    EXPECT_EQ(h.take(), few_crossings);
    const line_element& el = ap.physical[0].line_elements.at(0);
    EXPECT_EQ(el.cos_x, -1.0);
    EXPECT_EQ(el.cos_y, 1.0);
    EXPECT_EQ(el.lines[0].vertical, 1);
    // Mirroring turns x = 4 mm into -4 mm and x = 2 mm into -2 mm. The stored centre at +3 mm lies
    // to the right of both lines, so both get side 0.
    EXPECT_EQ(el.lines[0].x1, -4e-3);
    EXPECT_EQ(el.lines[0].above_or_left, 0);
    EXPECT_EQ(el.lines[2].x1, -2e-3);
    EXPECT_EQ(el.lines[2].above_or_left, 0);  // as seen from x = +3 mm
    // The corners at x = -4 mm lie to the left of the line x = -2 mm, whose flag asks for the
    // right side, so they are dropped and only the two on that line are kept.
    ASSERT_EQ(el.n_crossings(), 2);
    expect_point(el.crossings[0], -2e-3, 1e-3);
    expect_point(el.crossings[1], -2e-3, -1e-3);
}

// 1022 groups rows by physical element and line element; flags are rounded half up and
// slope_sq1 is computed for vertical lines too.
TEST_F(line_elements, user_lines_make_two_line_elements_of_four_and_three_lines) {
    // Works on a copy, because the table is shared by the other tests.
    std::vector<std::vector<double>> rows = square_and_triangle;
    rows[0][2] = 3.0;  // slope of a vertical line: kept, unused
    rows[2][5] = 0.5;  // side flag 0.5 -> 1
    rows[3][3] = 0.4;  // vertical flag 0.4 -> 0
    aperture& ap = lines_aperture(rows);
    // The text appears once, so the square, with its four corners, passes without a message.
    EXPECT_EQ(h.take(), few_crossings);  // the triangle has three corners
    EXPECT_EQ(ap.name, "User defined transducer using lines");
    EXPECT_EQ(ap.has_rect, 0);
    EXPECT_EQ(ap.has_lines, 1);
    ASSERT_EQ(ap.n_physical(), 1);
    const physical_element& pe = ap.physical[0];
    ASSERT_EQ(pe.n_line_elements(), 2);
    const line_element& sq = pe.line_elements[0];
    const line_element& tri = pe.line_elements[1];
    EXPECT_EQ(sq.n_bounding_lines(), 4);
    EXPECT_EQ(tri.n_bounding_lines(), 3);
    EXPECT_EQ(sq.lines[0].slope, 3.0);
    // The slope of 3 gives 3 * 3 + 1 = 10, even though the line is vertical and the slope plays no
    // part in its crossings.
    EXPECT_EQ(sq.lines[0].slope_sq1, 10.0);
    EXPECT_EQ(sq.lines[0].x1, 0.0);
    EXPECT_EQ(sq.lines[1].x1, 1e-3);
    EXPECT_EQ(sq.lines[2].above_or_left, 1);
    EXPECT_EQ(sq.lines[3].vertical, 0);
    EXPECT_EQ(sq.lines[3].intersection, 1e-3);
    EXPECT_EQ(tri.lines[2].slope, -1.0);
    EXPECT_EQ(tri.lines[2].slope_sq1, 2.0);
    // 1022 applies no rotation: its lines are taken as already lying in the plane z = 0, and
    // apodization and delay start at 1 and 0.
    for (const line_element* el : {&sq, &tri}) {
        EXPECT_EQ(el->cos_x, 1.0);
        EXPECT_EQ(el->sin_x, 0.0);
        EXPECT_EQ(el->cos_y, 1.0);
        EXPECT_EQ(el->sin_y, 0.0);
        EXPECT_EQ(el->zc, 0.0);
        EXPECT_EQ(el->apodization, 1.0);
        EXPECT_EQ(el->delay, 0.0);
    }
    ASSERT_EQ(sq.n_crossings(), 4);
    expect_point(sq.crossings[0], 0, 0);
    expect_point(sq.crossings[1], 0, 1e-3);
    expect_point(sq.crossings[2], 1e-3, 0);
    expect_point(sq.crossings[3], 1e-3, 1e-3);
    // Here the lines are y = 0, x = 2 mm and y = 3 mm - x. The pairs (0 x 1), (0 x 2) and (1 x 2)
    // meet at (2, 0), (3, 0) and (2, 1) mm.
    ASSERT_EQ(tri.n_crossings(), 3);
    expect_point(tri.crossings[0], 2e-3, 0);
    expect_point(tri.crossings[1], 3e-3, 0);
    expect_point(tri.crossings[2], 2e-3, 1e-3);
}

// Lines that never cross leave the element without crossings: the message, and the element
// stays. A second conversion of a line aperture adds nothing and keeps its elements.
TEST_F(line_elements, parallel_lines_are_reported_and_line_apertures_convert_to_themselves) {
    aperture& ap = lines_aperture({{1, 1, 0.5, 0, 0, 1}, {1, 1, 0.5, 0, 1e-3, 0}, {1, 1, 0.5, 0, 2e-3, 0},
                                   {2, 1, 0, 1, 0, 0}, {2, 1, 0, 1, 1e-3, 1}});
    // One message for each physical element: three sloped lines with the same slope in the first,
    // two vertical lines in the second.
    EXPECT_EQ(h.take(), std::string(few_crossings) + few_crossings);
    ASSERT_EQ(ap.n_physical(), 2);
    EXPECT_EQ(ap.physical[0].line_elements.at(0).n_bounding_lines(), 3);
    EXPECT_EQ(ap.physical[0].line_elements[0].n_crossings(), 0);
    EXPECT_EQ(ap.physical[1].line_elements.at(0).n_crossings(), 0);

    aperture& sq = lines_aperture(square_and_triangle);
    h.take();
    // A copy, not a reference, so that the size before the conversion can still be compared if the
    // element's own list were changed.
    const std::vector<point3> before = sq.physical[0].line_elements[0].crossings;
    ASSERT_TRUE(h.call(st, {1031.0, 1.0}));
    // Silence also shows that the crossings are not worked out again: the triangle, with three
    // corners, would otherwise print its message a second time.
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(sq.has_lines, 1);
    EXPECT_EQ(sq.has_rect, 0);
    ASSERT_EQ(sq.physical[0].n_line_elements(), 2);
    EXPECT_EQ(sq.physical[0].line_elements[0].crossings.size(), before.size());
}

// A line element number that never appears leaves a zero-filled element; rows of a later
// physical element number leave the earlier ones empty.
TEST_F(line_elements, missing_numbers_leave_empty_elements) {
    aperture& ap = lines_aperture({{2, 2, 0, 1, 0, 0}, {2, 2, 0, 1, 1e-3, 1}, {2, 2, 0, 0, 0, 1},
                                   {2, 2, 0, 0, 1e-3, 0}});
    ASSERT_EQ(ap.n_physical(), 2);
    // Physical element 1 has no rows at all, so it exists without line elements. Physical element
    // 2 gets two of them, because its rows carry the line element number 2.
    EXPECT_EQ(ap.physical[0].n_line_elements(), 0);
    ASSERT_EQ(ap.physical[1].n_line_elements(), 2);
    const line_element& empty = ap.physical[1].line_elements[0];
    EXPECT_EQ(empty.n_bounding_lines(), 0);
    EXPECT_EQ(empty.n_crossings(), 0);
    // Zero, not the 1.0 that line elements with rows receive.
    EXPECT_EQ(empty.apodization, 0.0);
    EXPECT_EQ(ap.physical[1].line_elements[1].n_crossings(), 4);
}

// Malformed line matrices are refused before anything is registered, and the table stays
// usable.
TEST_F(line_elements, malformed_line_matrices_are_refused) {
    const arg center = arg{0.0, 0.0, 0.0};
    const arg focus = arg{0.0, 0.0, 0.03};
    // Returns the good matrix with one cell replaced. Row and column count from 0, so (6, 1) is
    // the line element number of the last row.
    auto with = [](int row, int col, double v) {
        std::vector<std::vector<double>> rows = square_and_triangle;
        rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = v;
        return matrix_of(rows);
    };
    struct refusal {
        const char* what;
        std::vector<arg> args;
        const char* error;
    };
    // The number in the last row fixes how many line elements there are. Hence 8 is refused
    // because the matrix has only 7 rows, and 1 in the last row is refused because the rows
    // numbered 2 before it are then beyond the last. The two "split" cases end with the highest
    // number, so their numbers are legal and only the order of the rows is at fault.
    const std::vector<refusal> cases = {
        {"too few", {1022.0, matrix_of(square_and_triangle), center},
         "Internal Error 5: Too few parameters to define aperture with lines"},
        {"empty", {1022.0, arg::empty(), center, focus}, "Error: Element matrix is empty"},
        {"five columns", {1022.0, matrix_of({{1, 1, 0, 1, 0}}), center, focus},
         "Error: Element matrix has too few columns"},
        {"element 0", {1022.0, with(6, 0, 0), center, focus},
         "Error: Illegal physical element number in element matrix"},
        {"element 1.5", {1022.0, with(0, 0, 1.5), center, focus},
         "Error: Illegal physical element number in element matrix"},
        {"elements split", {1022.0, matrix_of({{1, 1, 0, 1, 0, 0}, {2, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {2, 1, 0, 1, 0, 0}}),
                            arg::rows_of({{0, 0, 0}, {0, 0, 0}}), focus},
         "Error: Rows of one physical element must be consecutive"},
        {"line element beyond rows", {1022.0, with(6, 1, 8), center, focus},
         "Error: Illegal line element number in element matrix"},
        {"line element 0", {1022.0, with(0, 1, 0), center, focus},
         "Error: Illegal line element number in element matrix"},
        {"line element 2.5", {1022.0, with(4, 1, 2.5), center, focus},
         "Error: Illegal line element number in element matrix"},
        {"line element beyond the last", {1022.0, with(6, 1, 1), center, focus},
         "Error: Illegal line element number in element matrix"},
        {"line elements split", {1022.0, matrix_of({{1, 2, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {1, 2, 0, 1, 0, 0}}), center, focus},
         "Error: Rows of one line element must be consecutive"},
        {"short centre", {1022.0, matrix_of(square_and_triangle), arg{0.0, 0.0}, focus},
         "Error: Center matrix must have one row for each physical element and three columns"},
        {"short focus", {1022.0, matrix_of(square_and_triangle), center, arg{0.0, 0.03}},
         "Error: Focus point must have three values"},
        {"NaN intersection", {1022.0, with(2, 4, nan), center, focus},
         "Error: Element matrix contains a value that is not finite"},
        {"infinite slope of a sloped line", {1022.0, with(6, 2, inf), center, focus},
         "Error: Element matrix contains a value that is not finite"},
        {"NaN flag", {1022.0, with(1, 5, nan), center, focus},
         "Error: Element matrix contains a value that is not finite"},
        {"flag beyond 32 bits", {1022.0, with(1, 3, 1e10), center, focus}, "Error: Argument out of range"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(h.call(st, c.args));
        EXPECT_EQ(h.error, c.error);
        // All cases share one session, so a single aperture left behind by any refusal would make
        // this and the later checks fail.
        EXPECT_EQ(st.n_apertures(), 0);
    }
    // The slope of a vertical line is never used: infinite is accepted there.
    aperture& ap = lines_aperture({{1, 1, inf, 1, 0, 0}, {1, 1, inf, 1, 1e-3, 1}, {1, 1, 0, 0, 0, 1},
                                   {1, 1, 0, 0, 1e-3, 0}});
    EXPECT_EQ(ap.physical[0].line_elements[0].n_crossings(), 4);
}

// ele_apodization and ele_delay reach the line elements of a physical element without
// rectangles, in array order.
TEST_F(line_elements, element_settings_reach_line_elements) {
    aperture& ap = lines_aperture(square_and_triangle);
    h.take();
    // The third argument is the physical element, counted from 1, while the aperture handle counts
    // from 0.
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, 1.0, arg{0.25, 0.5}}));
    // Three values for two line elements: the surplus one is ignored without a message.
    ASSERT_TRUE(h.call(st, {1081.0, 0.0, 1.0, arg{1e-6, 2e-6, 3e-6}}));
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(ap.physical[0].line_elements[0].apodization, 0.25);
    EXPECT_EQ(ap.physical[0].line_elements[1].apodization, 0.5);
    EXPECT_EQ(ap.physical[0].line_elements[0].delay, 1e-6);
    EXPECT_EQ(ap.physical[0].line_elements[1].delay, 2e-6);
    // Too few values are reported as printed text, not as an error: the call still succeeds, and
    // not even the first delay is overwritten.
    ASSERT_TRUE(h.call(st, {1081.0, 0.0, 1.0, arg(5e-6)}));
    EXPECT_EQ(h.take(), "Ekvara error: Not enough values to set mathematical element delay\n");
    EXPECT_EQ(ap.physical[0].line_elements[0].delay, 1e-6);
}

TEST_F(line_elements, line_convert_reports_its_argument_and_handle_errors) {
    EXPECT_FALSE(h.call(st, {1031.0}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to convert aperture to lines");
    // Nothing has been registered yet, so handle 0 is unknown. Below, the same handle is freed
    // first and gives a different message, because its slot remains in the table.
    EXPECT_FALSE(h.call(st, {1031.0, 0.0}));
    EXPECT_EQ(h.error, "Ekvara error: This aperture has not been defined");
    lines_aperture(square_and_triangle);
    ASSERT_TRUE(h.call(st, {1040.0, 0.0}));
    EXPECT_FALSE(h.call(st, {1031.0, 0.0}));
    EXPECT_EQ(h.error, "Ekvara error: This aperture has been freed and is not defined");
    h.take();
    ASSERT_TRUE(h.call(st, {5010.0, 1.0}));
    // The result is left unchecked, since the handle is still a freed one and the call can't
    // succeed. Only the debug line matters, which is printed before the handle is looked up.
    h.call(st, {1031.0, 0.0});
    // `rfind` with position 0 can match only at the start of the text, so this asks whether the
    // output begins with the debug line and allows more to follow.
    EXPECT_EQ(h.take().rfind("Ekvara debug message: Converting aperture to lines. Calling xdc_line_convert \n", 0), 0u);
}

// The round transducers warn after the conversion unless quiet; the concave one says "will".
TEST_F(line_elements, round_transducers_warn_after_the_conversion_unless_quiet) {
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_lines"), 1.0}));
    // The fixture opens a quiet session; changing the field directly turns warnings on without
    // closing and reopening it.
    st.quiet = 0;
    call_ok({1010.0, 1e-3, 1e-3});
    // The comparison covers the whole output, so the conversion itself must print nothing, in
    // particular no report of missing crossings.
    EXPECT_EQ(h.take(),
              "Warning: Lines are currently not fully supported for piston apertures.\n"
              "         Some approximation in the responses might occur.\n");
    aperture& concave = call_ok({1011.0, 1e-3, 20e-3, 1e-3});
    EXPECT_EQ(h.take(),
              "Warning: Lines are currently not fully supported for concave apertures.\n"
              "         Some approximation in the responses will occur.\n");
    EXPECT_EQ(concave.physical[0].n_line_elements(), 4);
    EXPECT_EQ(concave.physical[0].n_rect(), 0);
    st.quiet = 1;
    // The same piston as before, so only the quiet flag can account for the missing warning.
    call_ok({1010.0, 1e-3, 1e-3});
    EXPECT_EQ(h.take(), "");
    // 1022 never converts, whatever the option says.
    aperture& lines = lines_aperture(square_and_triangle);
    EXPECT_EQ(lines.physical[0].n_line_elements(), 2);
}

// The report is compared as one text, so spacing and line order count as well. Lengths appear in
// mm and delays in microseconds: 1e-3 m prints as 1.0000 and 2.5e-6 s as 2.5000.
TEST_F(line_elements, report_lists_lines_with_vertical_lines_numbered_from_one) {
    // Takes the four lines of the square and adds a second line element of two parallel sloped
    // lines, so the report shows one element with crossings and one without.
    std::vector<std::vector<double>> rows(square_and_triangle.begin(), square_and_triangle.begin() + 4);
    rows.push_back({1, 2, 0.5, 0, -1e-3, 1});
    rows.push_back({1, 2, 0.5, 0, 1e-3, 0});
    aperture& ap = lines_aperture(rows);
    // Replaces the real creation time, which would differ on every run. The text carries its own
    // newline, which is why the expected report breaks after the year.
    ap.created = "Tue Dec 22 16:17:22 2026\n";
    ap.physical[0].line_elements[1].delay = 2.5e-6;
    // Drops the message about too few crossings that the second line element caused.
    h.take();
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 1.0}));
    EXPECT_EQ(h.take(),
              "Aperture name: User defined transducer using lines \n"
              "Created: Tue Dec 22 16:17:22 2026\n \n"
              "Impulse response consists of 1 samples\n"
              "Excitation response consists of 1 samples\n"
              "All elements uses same excitation\n"
              "No quantization of phase delays are used.\n"
              "Aperture uses the rigid baffle boundary condition\n"
              "The reference point for focusing is at  (x,y,z) = (    0.0000,     0.0000,     0.0000) mm\n"
              "The aperture consists of 1 physical elements. \n"
              "Physical element number 1 consists of 0 rectangles and 0 triangles and 2 line elements \n"
              "The center point is at (x,y,z) = (    0.0000,     0.0000,     0.0000) mm. \n"
              "  Line elements: \n"
              "    Lines are given by (all measures in mm):  \n"
              "    Direction cosine for x =   1.000000, sine for x =   0.000000, cosine for y =   1.000000, sine for y =   0.000000, \n"
              "    Projected plane height zc =     0.0000 mm \n"
              "    There are 4 crossings between bounding lines \n"
              "    Crossing no.   Position (x, y, z) mm \n"
              "         0     0.000000      0.000000      0.000000 \n"
              "         1     0.000000      1.000000      0.000000 \n"
              "         2     1.000000      0.000000      0.000000 \n"
              "         3     1.000000      1.000000      0.000000 \n"
              "    Element apodization value =     1.0000,  Delay value =     0.0000 us\n"
              "    Element no.   Line no.      Slope        Intersection      Above or left   Apodization   \n"
              "        1            1        Infinite       x1=    0.0000           0        1.000000\n"
              "        1            2        Infinite       x1=    1.0000           1        1.000000\n"
              "        0            2          0.0000       y1=    0.0000           1        1.000000\n"
              "        0            3          0.0000       y1=    1.0000           0        1.000000\n"
              "    Direction cosine for x =   1.000000, sine for x =   0.000000, cosine for y =   1.000000, sine for y =   0.000000, \n"
              "    Projected plane height zc =     0.0000 mm \n"
              "    There are 0 crossings between bounding lines \n"
              "    Crossing no.   Position (x, y, z) mm \n"
              "    Element apodization value =     1.0000,  Delay value =     2.5000 us\n"
              "    Element no.   Line no.      Slope        Intersection      Above or left   Apodization   \n"
              "        1            0          0.5000       y1=   -1.0000           1        1.000000\n"
              "        1            1          0.5000       y1=    1.0000           0        1.000000\n");
}

}  // namespace
}  // namespace ekvara::testing
