/*
 * Drives the focus commands through the dispatch and reads the resulting time line back with
 * focus_line_of, so that the tests see delays as a caller would. Delays are worked out when a
 * focus is set, from the reference point, speed of sound and quantization step in force at that
 * moment; later changes to these act only on the next focus call. Many tests therefore change a
 * setting, check that the old line stands, and then set the focus again. The last test sends
 * malformed calls and checks after each one that the line is unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "aperture_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// The focus time line as xdc_get returns it: one column per entry, time on top of delays.
result_matrix focus_line_of(simulator& st, fake_host& h, double handle = 0.0) {
    // A failed call is recorded but does not stop the test, so the first message to read in a
    // failing run is the one from here.
    EXPECT_TRUE(h.call(st, {1101.0, handle, 4.0})) << h.error;
    // Returned by value, so a line kept by a test is not touched by later calls.
    return h.results[0];
}

TEST(focus, point_focus_delays_are_path_differences_to_the_reference_point) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {0.01, 0, 0}, {-0.004, 0.003, 0}});
    const double c = 1540.0;

    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), arg{0.0, 0.0, 0.03}}));
    result_matrix m = focus_line_of(st, h);
    ASSERT_EQ(m.rows, 4u);
    ASSERT_EQ(m.cols, 1u);
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(m(1, 0), 0.0);
    // The delay is the distance from reference to focus minus that from element to focus, over c.
    // The element at 10 mm is 31.62 mm from the focus and the reference 30 mm, which gives about
    // -1.05 us.
    EXPECT_NEAR(m(2, 0), (0.03 - std::sqrt(1e-4 + 9e-4)) / c, 1e-20);
    EXPECT_NEAR(m(3, 0), (0.03 - std::sqrt(16e-6 + 9e-6 + 9e-4)) / c, 1e-20);
    EXPECT_LT(m(2, 0), 0.0);  // farther from the focus than the reference: fires earlier
    // The flag is 1 after a single static entry at time 0. The tests below find it 0 for lines of
    // several entries and for a dynamic entry.
    EXPECT_EQ(st.apertures[0]->focus_fixed, 1);

    // A reference point 0.01 m nearer to the focus makes every element fire 0.01/c earlier;
    // the entry made before keeps its delays.
    ASSERT_TRUE(h.call(st, {1063.0, 0.0, arg{0.0, 0.0, 0.01}}));
    EXPECT_EQ(focus_line_of(st, h).data, m.data);
    // Both times use the same focus point, so the two columns can differ only in their time value.
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg::column({0.0, 1e-5}), arg::rows_of({{0, 0, 0.03}, {0, 0, 0.03}})}));
    result_matrix moved = focus_line_of(st, h);
    ASSERT_EQ(moved.cols, 2u);
    EXPECT_EQ(moved(0, 1), 1e-5);
    // The reference is now 20 mm from the focus and the first element still 30 mm, so its delay
    // moves from 0 to -0.01/c, about -6.5 us.
    EXPECT_NEAR(moved(1, 0), -0.01 / c, 1e-20);
    EXPECT_NEAR(moved(2, 0), (0.02 - std::sqrt(1e-4 + 9e-4)) / c, 1e-20);
    EXPECT_EQ(st.apertures[0]->focus_fixed, 0);
}

// With c = 1 and a 3-4-5 triangle scaled by 1.25 every delay is exact: +-1.25 s, which is
// +-2.5 steps of 0.5 s. Halves round up: +2.5 -> 3 steps, -2.5 -> -2 steps.
TEST(focus, quantized_delays_round_half_steps_up) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {3.75, 0, 0}});
    // Has to be set before the first focus call, since the delays are computed there.
    st.c = 1.0;
    const arg focus{0.0, 0.0, 5.0};

    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), focus}));
    // The second element is sqrt(3.75^2 + 5^2) = 6.25 from the focus and the reference 5, so the
    // delay is 5 - 6.25 = -1.25.
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 0.0, -1.25}));

    ASSERT_TRUE(h.call(st, {1065.0, 0.0, 0.5}));
    EXPECT_EQ(h.take(), "Warning: Remember to set the focus time line for this aperture\n");  // quiet mode too
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 0.0, -1.25}));  // kept as made
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), focus}));
    // -1.25 is -2.5 steps; adding a half and rounding down gives -2 steps, or -1.0. Rounding
    // halves away from zero would give -1.5.
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 0.0, -1.0}));

    ASSERT_TRUE(h.call(st, {1063.0, 0.0, arg{3.75, 0.0, 0.0}}));
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), focus}));
    // With the reference at the second element the first one gets 6.25 - 5 = 1.25, which is 2.5
    // steps and rounds up to 3 steps, or 1.5.
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 1.5, 0.0}));

    // User delays are never quantized.
    ASSERT_TRUE(h.call(st, {1061.0, 0.0, arg(0.0), arg{0.3, -0.7}}));
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 0.3, -0.7}));

    // Step 0 switches quantization off, with the same reminder.
    ASSERT_TRUE(h.call(st, {1065.0, 0.0, 0.0}));
    EXPECT_EQ(h.take(), "Warning: Remember to set the focus time line for this aperture\n");
    EXPECT_EQ(st.apertures[0]->quantize, 0);
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), focus}));
    // The reference is still at the second element, so the same 1.25 now comes back unrounded.
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{0.0, 1.25, 0.0}));
}

TEST(focus, delay_matrix_rows_become_entries_in_time_order) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}});
    // The times are out of order on purpose: the third row, at 1 us, has to end up between the
    // other two and take its own delays with it.
    ASSERT_TRUE(h.call(st, {1061.0, 0.0, arg::column({0.0, 3e-6, 1e-6}),
                            arg::rows_of({{1e-7, 2e-7}, {3e-7, 4e-7}, {5e-7, 6e-7}})}));
    const result_matrix m = focus_line_of(st, h);
    ASSERT_EQ(m.rows, 3u);
    ASSERT_EQ(m.cols, 3u);
    // The data run column by column, each column a time followed by its two delays.
    EXPECT_EQ(m.data, (std::vector<double>{0.0, 1e-7, 2e-7, 1e-6, 5e-7, 6e-7, 3e-6, 3e-7, 4e-7}));
    EXPECT_EQ(st.apertures[0]->focus_fixed, 0);
}

TEST(focus, dynamic_entry_replaces_the_line_until_a_point_focus_returns) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}, {2e-3, 0, 0}});
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg::column({0.0, 1e-5}), arg::rows_of({{0, 0, 0.02}, {0, 0, 0.04}})}));
    // Sets a dynamic entry at 2 us over a line with entries at 0 and 10 us; both must go, even the
    // one with the earlier time.
    ASSERT_TRUE(h.call(st, {1062.0, 0.0, 2e-6, 0.1, -0.2}));
    const aperture& ap = *st.apertures[0];
    ASSERT_EQ(ap.focus_line.size(), 1u);
    EXPECT_EQ(ap.focus_line[0].dynamic, 1);
    EXPECT_EQ(ap.focus_line[0].dir_zx, 0.1);
    EXPECT_EQ(ap.focus_line[0].dir_zy, -0.2);
    EXPECT_EQ(ap.focus_fixed, 0);
    // A dynamic entry has no stored delays to show, so its column holds the time and one zero for
    // each of the three elements.
    EXPECT_EQ(focus_line_of(st, h).data, (std::vector<double>{2e-6, 0.0, 0.0, 0.0}));

    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), arg{0.0, 0.0, 0.02}}));
    EXPECT_EQ(st.apertures[0]->focus_fixed, 1);
}

// Refused calls end before the time line or the reference point change.
TEST(focus, malformed_time_lines_are_refused_before_anything_changes) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}, {2e-3, 0, 0}});
    // Two entries with different delays, so that a lost, reordered or overwritten entry would be
    // noticed.
    ASSERT_TRUE(h.call(st, {1061.0, 0.0, arg::column({0.0, 1e-6}), arg::rows_of({{1, 2, 3}, {4, 5, 6}})}));
    const result_matrix before = focus_line_of(st, h);

    const std::string focus_shape = "Error: Focus matrix must have one row for each time value and three columns";
    const std::string empty_line = "Error: The time line must have at least one time value";
    struct row { std::vector<arg> args; std::string error; };
    // Some rows break two rules and so fix the order of the checks. The row of eight delays for
    // three elements is refused for its NaN, not for its column count.
    const row rows[] = {
        {{1060.0, 0.0, arg::column({0.0, 1.0}), arg{0.0, 0.0, 0.03}}, focus_shape},
        {{1060.0, 0.0, arg(0.0), arg{0.0, 0.03}}, focus_shape},
        {{1060.0, 0.0, arg::empty(), arg::empty()}, empty_line},
        {{1060.0, 0.0, arg::matrix(2, 0, {}), arg::matrix(2, 3, {0, 0, 0, 0, 1, 1})}, empty_line},
        {{1061.0, 0.0, arg::column({0.0, 1.0, 2.0}), arg::rows_of({{1, 2}, {3, 4}, {5, 6}})},
         "Error: Delay matrix must have one column for each physical aperture element"},
        {{1061.0, 0.0, arg::column({0.0, 1.0, 2.0}), arg::rows_of({{1, 2, 3}, {4, 5, 6}})},
         "Error: Delay matrix must have one row for each time value"},
        {{1061.0, 0.0, arg::empty(), arg::matrix(0, 3, {})}, empty_line},
        // The command's own column check comes before the empty-time-line refusal.
        {{1061.0, 0.0, arg::empty(), arg::empty()},
         "Error: Delay matrix must have one column for each physical aperture element"},
        {{1063.0, 0.0, arg{1.0, 2.0}}, "Error: Focus center point must have three values"},
        {{1060.0, 5.0, arg(0.0), arg{0.0, 0.0, 0.03}}, "Ekvara error: This aperture has not been defined"},
        {{1062.0, 0.0, arg::empty(), 0.0, 0.0}, "Error: Argument is empty or not numeric"},
        {{1060.0, 0.0, arg(0.0), arg::cell()}, "Error: xdc_focus: points must be a real number or matrix, not cell"},
        {{1060.0, 0.0, arg(NAN), arg{0.0, 0.0, 0.03}}, "Error: xdc_focus: times must be finite (no NaN or Inf)"},
        {{1060.0, 0.0, arg(0.0), arg{0.0, INFINITY, 0.03}}, "Error: xdc_focus: points must be finite (no NaN or Inf)"},
        {{1061.0, 0.0, arg(0.0), arg::rows_of({{0, 0, 0, 0, 0, 0, 0, NAN}})}, "Error: xdc_times_focus: delays must be finite (no NaN or Inf)"},
        {{1062.0, 0.0, 0.0, NAN, 0.0}, "Error: xdc_dynamic_focus: dir_zx must be finite (no NaN or Inf)"},
        {{1062.0, 0.0, INFINITY, 0.0, 0.0}, "Error: xdc_dynamic_focus: time must be finite (no NaN or Inf)"},
        {{1063.0, 0.0, arg{NAN, 0.0, 0.0}}, "Error: xdc_center_focus: point must be finite (no NaN or Inf)"},
        {{1065.0, 0.0, NAN}, "Error: xdc_quantization: step must be finite (no NaN or Inf)"},
        {{1062.0, 0.0, arg::str("t"), 0.0, 0.0}, "Error: xdc_dynamic_focus: time must be a real number or matrix, not char"},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(h.call(st, r.args));
        EXPECT_EQ(h.error, r.error);
        // Compared after each refusal, so a change is pinned to the call that made it.
        EXPECT_EQ(focus_line_of(st, h).data, before.data);
    }
    // Two of the rows tried to move the reference point, one with too few values and one with a
    // NaN; it must still be at the origin.
    EXPECT_EQ(st.apertures[0]->focus_center.x, 0.0);
    EXPECT_EQ(st.apertures[0]->focus_fixed, 0);
}

}  // namespace
}  // namespace ekvara::testing
