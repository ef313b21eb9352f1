/*
 * Sends command 1021 through the fake host and checks the aperture it leaves in the simulator's
 * table. rect_row makes the 19 values of one row, element_matrix packs the rows, and build makes
 * the call, reads the handle from the result and returns the table entry behind it. The fixture
 * shares one simulator and one host between its helpers, and the results belong to the latest
 * call, so a handle needed later has to be copied out first. Refused input goes straight to
 * h.call, where the error text is compared and the simulator's counters are checked against values
 * taken beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "constructor_checks.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// Serves as input and is not compared with, since NaN is unequal even to itself.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row of the element matrix: a flat w x h rectangle centred at (cx, cy, 0) belonging to
// physical element `number`, with weight `apod`.
std::vector<double> rect_row(double number, double cx, double cy, double w = 1e-3, double h = 2e-3,
                             double apod = 1.0) {
    // Half the size goes to either side of the centre: the default 1 mm x 2 mm at (0, 0) spans x
    // from -0.5e-3 to 0.5e-3 and y from -1e-3 to 1e-3.
    const double x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    // Index 0 is the element number, 1 to 12 are the four corners as x, y, z going round the edge,
    // 13 is the weight, 14 and 15 are width and height, 16 to 18 the centre. Tests below overwrite
    // values by these indices, so the order must stay as it is.
    return {number, x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0, apod, w, h, cx, cy, 0};
}

// gtest constructs the fixture anew for each test, so the first aperture a test builds gets handle
// 0.
struct rectangles_test : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { init_quiet(st, h); }

    // Builds the aperture and returns it; the handle must be the only result, 1 x 1.
    aperture& build(const arg& rects, const arg& centers, const arg& focus = arg{0.0, 0.0, 0.04}) {
        // EXPECT is used because an ASSERT contains a plain return, which a function returning a
        // reference can't have. If the call fails, at(0) below throws on the missing result and
        // the test ends there.
        EXPECT_TRUE(h.call(st, {1021.0, rects, centers, focus})) << h.error;
        EXPECT_EQ(h.results.at(0).rows, 1u);
        EXPECT_EQ(h.results.at(0).cols, 1u);
        // Handles travel as doubles and index the table directly. The reference is to the object
        // the entry points at, so it stays good until that aperture is freed.
        return *st.apertures.at(static_cast<std::size_t>(h.results.at(0).data[0]));
    }
};

// The element matrix's values arrive bit for bit; slopes come from the corners, the delay is 0.
TEST_F(rectangles_test, one_rectangle_keeps_its_values_and_gets_the_frame) {
    // The corners lie in one sloping plane, and their mean is (0, 0, 1e-4). The centre in the last
    // three values is slightly off that mean, so the test can tell a copied centre from one worked
    // out from the corners.
    const std::vector<double> row = {1,    -1e-3, -2e-3, 0,   -1e-3, 2e-3, 1e-4, 1e-3,  2e-3, 2e-4,
                                     1e-3, -2e-3, 1e-4,  0.7, 2e-3,  4e-3, 1e-5, -2e-5, 1e-4};
    // With the centre 3 mm off axis and the focus 4 mm deep, the distances form a 3-4-5 triangle,
    // which keeps the expected delay below easy to check.
    aperture& ap = build(element_matrix({row}), arg{3e-3, 0.0, 0.0}, arg{0.0, 0.0, 4e-3});
    EXPECT_EQ(h.results[0].data[0], 0.0);
    EXPECT_EQ(ap.name, "User defined rectangles transducer");
    // back() on an empty string is undefined, hence ASSERT and not EXPECT here.
    ASSERT_FALSE(ap.created.empty());
    EXPECT_EQ(ap.created.back(), '\n');
    EXPECT_EQ(ap.has_rect, 1);
    EXPECT_EQ(ap.has_tri, 0);
    EXPECT_EQ(ap.has_lines, 0);

    ASSERT_EQ(ap.n_physical(), 1);
    const physical_element& pe = ap.physical[0];
    // The element's centre comes from the centre matrix, not from its rectangle, whose own centre
    // is at x = 1e-5.
    EXPECT_EQ(pe.center.x, 3e-3);
    EXPECT_EQ(pe.own_excitation, 0);
    ASSERT_EQ(pe.n_rect(), 1);
    const rect_element& r = pe.rects[0];
    // Corner k starts at index 1 + 3k: for k = 2 that is row[7] to row[9], or (1e-3, 2e-3, 2e-4).
    // Exact comparison is right, as the values are copied and not calculated.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.corners[k].x, row[1 + 3 * k]);
        EXPECT_EQ(r.corners[k].y, row[2 + 3 * k]);
        EXPECT_EQ(r.corners[k].z, row[3 + 3 * k]);
    }
    EXPECT_EQ(r.apodization, 0.7);
    EXPECT_EQ(r.width, 2e-3);
    EXPECT_EQ(r.height, 4e-3);
    EXPECT_EQ(r.center.x, 1e-5);
    EXPECT_EQ(r.center.y, -2e-5);
    EXPECT_EQ(r.center.z, 1e-4);
    EXPECT_EQ(r.delay, 0.0);
    // z = 0.05 x + 0.025 y + const over the corners.
    EXPECT_NEAR(r.tan_xz, 0.05, 1e-12);
    // From corner 0 to corner 1, z rises 1e-4 over 4e-3 in y, giving 0.025; from corner 1 to
    // corner 2 it rises 1e-4 over 2e-3 in x, giving 0.05. The slopes are calculated, so they get a
    // tolerance.
    EXPECT_NEAR(r.tan_yz, 0.025, 1e-12);

    // Unit impulse response and excitation, two signals.
    ASSERT_TRUE(ap.impulse && ap.excitation);
    // Both signals hold the same single sample, so comparing addresses is what shows that they are
    // two objects.
    EXPECT_NE(ap.impulse.get(), ap.excitation.get());
    for (const signal* s : {ap.impulse.get(), ap.excitation.get()}) {
        EXPECT_EQ(s->n, 1);
        EXPECT_EQ(s->start, 0);
        EXPECT_EQ(s->data[0], 1.0);
    }

    // Focused at (0, 0, 4 mm) from the reference (0, 0, 0): the element centre 3 mm off axis
    // is 5 mm from the focus, 1 mm farther than the reference, so it fires 1 mm / c earlier.
    ASSERT_EQ(ap.focus_line.size(), 1u);
    EXPECT_EQ(ap.focus_fixed, 1);
    EXPECT_EQ(ap.focus_line[0].time, 0.0);
    ASSERT_EQ(ap.focus_line[0].delays.size(), 1u);
    // The value is (4 mm - 5 mm) / 1540 m/s, about -6.49e-7 s. The tolerance is far below that but
    // still leaves room for rounding in the square root.
    EXPECT_NEAR(ap.focus_line[0].delays[0], -1e-3 / 1540.0, 1e-18);
    ASSERT_EQ(ap.apodization_line.size(), 1u);
    EXPECT_EQ(ap.apodization_fixed, 1);
    EXPECT_EQ(ap.apodization_line[0].time, 0.0);
    // The time line has one weight per physical element and starts at 1. The rectangle's own 0.7
    // stays with the rectangle and doesn't show up here.
    EXPECT_EQ(ap.apodization_line[0].values, std::vector<double>{1.0});
}

// Rows group into runs by element number; numbers that never appear leave empty elements
// at (0, 0, 0), even though the centre matrix has a row for them.
TEST_F(rectangles_test, rows_group_by_element_number_with_gaps_left_empty) {
    struct grouping_case {
        std::vector<double> numbers;
        std::vector<int> rect_counts;  // per physical element
    };
    // The second case leaves element 1 empty, the third leaves a gap at 2, and the fourth shows
    // that runs needn't come in ascending order.
    const grouping_case cases[] = {
        {{1, 1, 2, 2, 2}, {2, 3}},
        {{2, 2}, {0, 2}},
        {{1, 1, 3}, {2, 0, 1}},
        {{2, 1, 3}, {1, 1, 1}},
    };
    for (const grouping_case& c : cases) {
        std::vector<std::vector<double>> rows;
        // The x centre, 1e-3 times the row index, tags each row so that its rectangle can be found
        // again below.
        for (std::size_t i = 0; i < c.numbers.size(); ++i) rows.push_back(rect_row(c.numbers[i], 1e-3 * i, 0));
        const std::size_t n = c.rect_counts.size();
        // The matrix is filled column by column, so the first n values are the x coordinates,
        // while y and z stay 0.
        std::vector<double> centers(3 * n);
        for (std::size_t j = 0; j < n; ++j) centers[j] = 10.0 * (j + 1);  // x of element j + 1
        // The simulator is not reset between cases, so the apertures pile up in its table; build
        // goes by the returned handle and isn't disturbed by that.
        aperture& ap = build(element_matrix(rows), arg::matrix(n, 3, centers));
        ASSERT_EQ(ap.n_physical(), static_cast<int>(n));
        std::size_t row = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const physical_element& pe = ap.physical[j];
            ASSERT_EQ(pe.n_rect(), c.rect_counts[j]) << "element " << j + 1;
            // The matrix gives each element a nonzero x, so 0 can only mean that the row was not
            // used. For numbers {2, 2}, element 1 has x = 0 although its row says 10, and element
            // 2 has 20.
            EXPECT_EQ(pe.center.x, c.rect_counts[j] ? 10.0 * (j + 1) : 0.0);
        }
        // Rectangles keep the row order within their element.
        for (double number : c.numbers) {
            // Element numbers count from 1 and the physical array from 0.
            const physical_element& pe = ap.physical[static_cast<std::size_t>(number) - 1];
            bool found = false;
            // This repeats the product that made the tag, so exact equality is enough to recognise
            // the row.
            for (const rect_element& r : pe.rects) found = found || r.center.x == 1e-3 * row;
            EXPECT_TRUE(found) << "row " << row;
            ++row;
        }
        // Empty elements still take a place in both time lines: {1, 1, 3} gives three weights and
        // three delays.
        EXPECT_EQ(ap.apodization_line[0].values, std::vector<double>(n, 1.0));
        EXPECT_EQ(ap.focus_line[0].delays.size(), n);
    }
}

TEST_F(rectangles_test, element_numbers_are_truncated_and_centres_may_have_more_columns) {
    // A single element's centre may come as a column; extra centre columns are ignored.
    aperture& one = build(element_matrix({rect_row(1, 0, 0)}), arg::column({4e-3, 5e-3, 6e-3}));
    // The third value of the 3 x 1 column arrives as z, so a column is read as x, y, z.
    EXPECT_EQ(one.physical[0].center.z, 6e-3);
    aperture& two = build(element_matrix({rect_row(1, 0, 0), rect_row(2, 0, 0)}),
                          arg::rows_of({{1, 2, 3, 99}, {4, 5, 6, 99}}));
    // x and z of the second row together show that the matrix is read by rows and that the 99 in
    // column four is not taken for a coordinate.
    EXPECT_EQ(two.physical[1].center.x, 4.0);
    EXPECT_EQ(two.physical[1].center.z, 6.0);
    // Element matrices may carry columns beyond the nineteenth.
    std::vector<double> wide = rect_row(1, 0, 0);
    // A NaN among the corner values is refused, as a later test shows, so accepting one here
    // proves that column twenty isn't even checked.
    wide.push_back(nan);
    EXPECT_EQ(build(element_matrix({wide}), arg{0.0, 0.0, 0.0}).physical[0].n_rect(), 1);
}

TEST_F(rectangles_test, steep_rectangles_are_reported_and_kept) {
    std::vector<double> row = rect_row(1, 0, 0);
    // Index 12 is the z of corner 3, counting from 0. Corner 0 has the same y and lies 1e-3 away
    // in x, so the slope is 0.02 / 1e-3 = 20.
    row[12] = 0.02;  // corner 3 lifted 20 mm over the 1 mm width
    st.quiet = 1;
    aperture& ap = build(element_matrix({row}), arg{0.0, 0.0, 0.0});
    const std::string printed = h.take();
    // rfind with position 0 can match at the start alone, so this tests how the text begins and
    // allows more to follow.
    EXPECT_EQ(printed.rfind("case 1\nWarning: Excessively large value for tan_xz or tan_yz\n", 0), 0u) << printed;
    EXPECT_NEAR(ap.physical[0].rects[0].tan_xz, 20.0, 1e-9);
}

TEST_F(rectangles_test, debug_names_the_command_first) {
    // Set after SetUp, so the messages that are captured come from the command under test.
    st.debug = 1;
    build(element_matrix({rect_row(1, 0, 0)}), arg{0.0, 0.0, 0.0});
    EXPECT_EQ(h.take().rfind("Ekvara debug message: Defining new transducer. Calling xdc_rectangles \n", 0), 0u);
}

// Every refusal leaves the table, the accounting and the signal count as they were.
TEST_F(rectangles_test, malformed_input_is_refused_before_anything_changes) {
    // Three zeros also make a valid focus point, which is why this value appears as the fourth
    // argument as well.
    const arg one_center = arg{0.0, 0.0, 0.0};
    const arg two_centers = arg::rows_of({{0, 0, 0}, {1, 0, 0}});
    // The rows are taken by value, so each case changes its own copy and pair stays valid. Row and
    // column count from 0: with(1, 14, inf, pair) makes the width in the second row infinite.
    auto with = [](std::size_t row, std::size_t col, double v, std::vector<std::vector<double>> rows) {
        rows[row][col] = v;
        return element_matrix(rows);
    };
    const std::vector<std::vector<double>> pair = {rect_row(1, 0, 0), rect_row(2, 1e-3, 0)};
    std::vector<double> short_row = rect_row(1, 0, 0);
    // Dropping the centre's z leaves 18 values, one short of the smallest accepted row.
    short_row.pop_back();

    struct refusal {
        const char* what;
        std::vector<arg> args;
        std::string error;
    };
    const std::string illegal = "Error: Illegal physical element number in element matrix";
    const std::string not_finite = "Error: Element matrix contains a value that is not finite";
    const std::string centre_shape = "Error: Center matrix must have one row for each physical element and three columns";
    // Most cases spoil one thing in otherwise valid input, so the expected message names the check
    // that caught it. Numbers 3, 2 are refused while 2, 1, 3 is accepted above: the last row's
    // number is the upper limit. A fraction such as 1.5 is refused rather than cut to 1, and a NaN
    // number is reported as an illegal number, not as a value that isn't finite.
    const std::vector<refusal> cases = {
        {"three arguments", {1021.0, element_matrix(pair), two_centers},
         "Internal Error 5: Too few parameters to define aperture with rectangles"},
        {"empty matrix", {1021.0, arg::empty(), one_center, one_center}, "Error: Element matrix is empty"},
        {"18 columns", {1021.0, element_matrix({short_row}), one_center, one_center},
         "Error: Element matrix has too few columns"},
        {"cell", {1021.0, arg::cell(), one_center, one_center}, "Error: xdc_rectangles: rect must be a real number or matrix, not cell"},
        {"text", {1021.0, arg::str("rect"), one_center, one_center}, "Error: xdc_rectangles: rect must be a real number or matrix, not char"},
        {"NaN element centre", {1021.0, element_matrix(pair), arg::rows_of({{0, 0, 0}, {0, nan, 0}}), one_center},
         "Error: xdc_rectangles: center must be finite (no NaN or Inf)"},
        {"infinite focus", {1021.0, element_matrix(pair), two_centers, arg{0.0, 0.0, inf}},
         "Error: xdc_rectangles: focus must be finite (no NaN or Inf)"},
        {"last number 0", {1021.0, with(1, 0, 0.0, pair), two_centers, one_center}, illegal},
        {"last number NaN", {1021.0, with(1, 0, nan, pair), two_centers, one_center}, illegal},
        {"last number huge", {1021.0, with(1, 0, 1e12, pair), two_centers, one_center}, illegal},
        {"number 0.5 in a run", {1021.0, with(0, 0, 0.5, pair), two_centers, one_center}, illegal},
        {"number 1.5", {1021.0, with(0, 0, 1.5, pair), two_centers, one_center}, illegal},
        {"number above N", {1021.0, with(0, 0, 3.0, pair), two_centers, one_center}, illegal},
        {"negative number", {1021.0, with(0, 0, -1.0, pair), two_centers, one_center}, illegal},
        {"NaN number", {1021.0, with(0, 0, nan, pair), two_centers, one_center}, illegal},
        {"split element",
         {1021.0, element_matrix({rect_row(1, 0, 0), rect_row(2, 0, 0), rect_row(1, 0, 0), rect_row(2, 0, 0)}),
          two_centers, one_center},
         "Error: Rows of one physical element must be consecutive"},
        {"NaN corner", {1021.0, with(0, 5, nan, pair), two_centers, one_center}, not_finite},
        {"infinite centre", {1021.0, with(1, 18, -inf, pair), two_centers, one_center}, not_finite},
        {"infinite width", {1021.0, with(1, 14, inf, pair), two_centers, one_center}, not_finite},
        {"too few centre rows", {1021.0, element_matrix(pair), one_center, one_center}, centre_shape},
        {"too many centre rows", {1021.0, element_matrix(pair), arg::rows_of({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), one_center},
         centre_shape},
        {"two centre columns", {1021.0, element_matrix(pair), arg::rows_of({{0, 0}, {0, 0}}), one_center}, centre_shape},
        {"single centre of two values", {1021.0, element_matrix({rect_row(1, 0, 0)}), arg{0.0, 0.0}, one_center},
         centre_shape},
        {"two centre rows for one element",
         {1021.0, element_matrix({rect_row(1, 0, 0)}), arg::rows_of({{1, 2, 3}, {4, 5, 6}}), one_center}, centre_shape},
        {"focus of two values", {1021.0, element_matrix(pair), two_centers, arg{0.0, 0.0}},
         "Error: Focus point must have three values"},
    };
    // Taken once after set-up and compared after the whole table, so anything a refused call
    // leaves behind in any case shows up at the end.
    const int64_t bytes = st.bytes_in_use;
    const int32_t signals = st.signal_count;
    for (const refusal& c : cases) {
        EXPECT_FALSE(h.call(st, c.args)) << c.what;
        EXPECT_EQ(h.error, c.error) << c.what;
        EXPECT_TRUE(h.results.empty()) << c.what;
    }
    EXPECT_EQ(st.bytes_in_use, bytes);
    EXPECT_EQ(st.signal_count, signals);
    EXPECT_EQ(st.n_apertures(), 0);
    // Refusals speak through h.error alone; nothing may be printed.
    EXPECT_EQ(h.take(), "");
}

TEST_F(rectangles_test, freeing_returns_the_accounting) {
    const int64_t bytes = st.bytes_in_use;
    build(element_matrix({rect_row(1, 0, 0), rect_row(2, 1e-3, 0), rect_row(2, 2e-3, 0)}),
          arg::rows_of({{0, 0, 0}, {1e-3, 0, 0}}));
    // Copied now because the freeing call below replaces the results.
    const double handle = h.results[0].data[0];
    // Without this check, the equality after freeing would also hold if the memory were not
    // counted at all.
    EXPECT_GT(st.bytes_in_use, bytes);
    ASSERT_TRUE(h.call(st, {1040.0, handle})) << h.error;
    EXPECT_EQ(st.bytes_in_use, bytes);
    // The freed slot is taken again by the next aperture.
    build(element_matrix({rect_row(1, 0, 0)}), arg{0.0, 0.0, 0.0});
    EXPECT_EQ(h.results[0].data[0], handle);
}

}  // namespace
}  // namespace ekvara::testing
