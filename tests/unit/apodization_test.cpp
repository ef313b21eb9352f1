/*
 * Checks the commands that set weights, delays and waveforms on a registered aperture. Each test
 * builds an aperture with the fixture, sends commands through the fake host and then reads the
 * aperture's fields directly. Two kinds of bad input are kept apart: a matrix of the wrong shape
 * makes the call fail and leaves the old values, while a bad row only prints a line and the call
 * still succeeds. The waveform test also follows the byte count, since each waveform is a signal
 * that must be given back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "aperture_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// Ordered comparisons with NaN are all false, so a check that only asks whether a number is too
// small or too large would let it through.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(apodization, rows_become_time_line_entries) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}});
    ASSERT_TRUE(h.call(st, {1070.0, 0.0, arg::column({0.0, 1e-5}), arg::rows_of({{0.5, 1.0}, {0.25, 0.75}})}));
    ASSERT_TRUE(h.call(st, {1101.0, 0.0, 5.0}));
    // Each column of the result is one entry, stored column by column: the time, then one weight
    // per element. Two columns rather than three show that the fixture's own entry at time 0 was
    // replaced, not added to.
    EXPECT_EQ(h.results[0].rows, 3u);
    EXPECT_EQ(h.results[0].data, (std::vector<double>{0.0, 0.5, 1.0, 1e-5, 0.25, 0.75}));
    EXPECT_EQ(st.apertures[0]->apodization_fixed, 0);

    // A single row replaces both earlier entries, which sets the fixed flag again although its
    // time is not 0.
    ASSERT_TRUE(h.call(st, {1070.0, 0.0, arg(2e-6), arg{0.1, 0.2}}));
    EXPECT_EQ(st.apertures[0]->apodization_line.size(), 1u);
    EXPECT_EQ(st.apertures[0]->apodization_fixed, 1);
}

TEST(apodization, malformed_weight_matrices_leave_the_old_time_line) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}});
    // The last two rows show the order of the checks. A 0 x 2 matrix matches the element count and
    // the zero times, so the empty time line is reported; a fully empty matrix already fails on
    // its columns.
    struct row { std::vector<arg> args; std::string error; };
    const row rows[] = {
        {{1070.0, 0.0, arg(0.0), arg{1.0, 1.0, 1.0}},
         "Error: Apodization matrix must have one column for each physical aperture element"},
        {{1070.0, 0.0, arg::column({0.0, 1e-6}), arg{1.0, 1.0}},
         "Error: Apodization matrix must have one row for each time value"},
        {{1070.0, 0.0, arg::empty(), arg::matrix(0, 2, {})}, "Error: The time line must have at least one time value"},
        {{1070.0, 0.0, arg::empty(), arg::empty()},
         "Error: Apodization matrix must have one column for each physical aperture element"},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(h.call(st, r.args));
        EXPECT_EQ(h.error, r.error);
        // The fixture's entry must survive, so the checks have to come before the old time line is
        // cleared.
        const aperture& ap = *st.apertures[0];
        ASSERT_EQ(ap.apodization_line.size(), 1u);
        EXPECT_EQ(ap.apodization_line[0].values, (std::vector<double>{1.0, 1.0}));
        EXPECT_EQ(ap.apodization_fixed, 1);
    }
}

std::vector<double> rect_values(const aperture& ap, std::size_t element, bool delays) {
    std::vector<double> v;
    for (const rect_element& r : ap.physical[element].rects) v.push_back(delays ? r.delay : r.apodization);
    return v;
}

// One row per element number; bad rows print their line and the other rows still apply.
TEST(apodization, element_weights_and_delays_per_row) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    // Four rectangles per element against five values per row below: the surplus fifth value is
    // ignored without a message, so 0.5 and 1.5 appear nowhere.
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}, {2e-3, 0, 0}}, 4);
    const aperture& ap = *st.apertures[0];

    // Element 0 and NaN are no elements; 2.5 is element 3; 3.6 rounds to 4, beyond 3.
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, arg::column({0.0, 1.0, nan, 2.5, 3.6}),
                            arg::rows_of({{9, 9, 9, 9, 9},
                                          {0.1, 0.2, 0.3, 0.4, 0.5},
                                          {9, 9, 9, 9, 9},
                                          {1.1, 1.2, 1.3, 1.4, 1.5},
                                          {9, 9, 9, 9, 9}})}));
    const std::string illegal = "Ekvara error: Illegal element number when setting mathematical element apodization\n";
    EXPECT_EQ(h.take(), illegal + illegal + illegal);
    EXPECT_EQ(rect_values(ap, 0, false), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(rect_values(ap, 1, false), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(rect_values(ap, 2, false), (std::vector<double>{1.1, 1.2, 1.3, 1.4}));

    // Three values for four rectangles set nothing at all; the first three rectangles do not take
    // the 7.0 either.
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, arg(2.0), arg{7.0, 7.0, 7.0}}));
    EXPECT_EQ(h.take(), "Ekvara error: Not enough values to set mathematical element apodization\n");
    EXPECT_EQ(rect_values(ap, 1, false), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));

    ASSERT_TRUE(h.call(st, {1081.0, 0.0, arg::column({2.0, -1.0}), arg::rows_of({{1e-6, 2e-6, 3e-6, 4e-6}, {1, 1, 1, 1}})}));
    EXPECT_EQ(h.take(), "Ekvara error: Illegal element number when setting mathematical element delay\n");
    EXPECT_EQ(rect_values(ap, 1, true), (std::vector<double>{1e-6, 2e-6, 3e-6, 4e-6}));
    EXPECT_EQ(rect_values(ap, 1, false), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));  // weights untouched
    ASSERT_TRUE(h.call(st, {1081.0, 0.0, arg(1.0), arg{1.0}}));
    EXPECT_EQ(h.take(), "Ekvara error: Not enough values to set mathematical element delay\n");

    // Rows of the value matrix must match the element numbers.
    EXPECT_FALSE(h.call(st, {1080.0, 0.0, arg::column({1.0, 2.0}), arg{1.0, 1.0, 1.0, 1.0}}));
    EXPECT_EQ(h.error, "Error: Value matrix must have one row for each element number");
    // An empty matrix has zero rows against one element number, so it fails on its shape before
    // the number of values per element matters.
    EXPECT_FALSE(h.call(st, {1081.0, 0.0, arg(1.0), arg::empty()}));
    EXPECT_EQ(h.error, "Error: Value matrix must have one row for each element number");
}

// With no rectangles to fill, one value is already more than enough, so neither the illegal-number
// nor the not-enough-values line is printed.
TEST(apodization, element_without_rectangles_is_skipped_silently) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}}, 0);
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, arg(1.0), arg{0.5}}));
    EXPECT_EQ(h.take(), "");
}

TEST(apodization, waveform_given_twice_keeps_one_signal) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int64_t bytes0 = st.bytes_in_use;
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}});
    // Holds the aperture's own pulses only, so later differences from it count waveform storage
    // alone.
    const int64_t bytes1 = st.bytes_in_use;
    const aperture& ap = *st.apertures[0];

    // All rows illegal: nothing stored, the flag stays clear.
    ASSERT_TRUE(h.call(st, {1082.0, 0.0, arg::column({0.0, 3.0}), arg::rows_of({{1, 2}, {3, 4}})}));
    const std::string illegal = "Ekvara error: Illegal element number when setting physical element waveform\n";
    EXPECT_EQ(h.take(), illegal + illegal);
    EXPECT_EQ(ap.individual_excitation, 0);
    EXPECT_EQ(st.bytes_in_use, bytes1);

    // Rows follow the listed element numbers, not the element order: the first row goes to element
    // 2, which is index 1.
    ASSERT_TRUE(h.call(st, {1082.0, 0.0, arg::column({2.0, 1.0}), arg::rows_of({{1, 2, 3}, {4, 5, 6}})}));
    EXPECT_EQ(ap.individual_excitation, 1);
    ASSERT_TRUE(ap.physical[1].excitation);
    EXPECT_EQ(ap.physical[1].own_excitation, 1);
    EXPECT_EQ(ap.physical[1].excitation->start, 0);
    EXPECT_EQ(ap.physical[1].excitation->data, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ap.physical[0].excitation->data, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(st.bytes_in_use, bytes1 + 2 * (8 * 3 + 28));

    // The earlier waveform of element 2 is released after the new one is made.
    st.debug = 1;
    // Read before the call, because the signal that carries this serial is released during it. The
    // comma in the search text below keeps a serial such as 2 from matching 20.
    const int32_t old_serial = ap.physical[1].excitation->serial;
    ASSERT_TRUE(h.call(st, {1082.0, 0.0, arg(2.0), arg{7.0}}));
    const std::string text = h.take();
    EXPECT_LT(text.find("Allocate signal 1 samples"), text.find("Free signal " + std::to_string(old_serial) + ","));
    EXPECT_EQ(ap.physical[1].excitation->data, (std::vector<double>{7.0}));
    st.debug = 0;
    // Element 1 still holds three samples (52 bytes) and element 2 now holds one (36 bytes), so
    // the replaced waveform no longer counts.
    EXPECT_EQ(st.bytes_in_use, bytes1 + (8 * 3 + 28) + (8 * 1 + 28));

    EXPECT_FALSE(h.call(st, {1082.0, 0.0, arg::column({1.0, 2.0}), arg{1.0, 2.0}}));
    EXPECT_EQ(h.error, "Error: Value matrix must have one row for each element number");
    // One row matches the one element number, so this passes the row check and is refused for
    // having no samples.
    EXPECT_FALSE(h.call(st, {1082.0, 0.0, arg(1.0), arg::matrix(1, 0, {})}));
    EXPECT_EQ(h.error, "Error: Waveform matrix must have at least one column");
    EXPECT_EQ(ap.physical[0].excitation->data, (std::vector<double>{4, 5, 6}));

    ASSERT_TRUE(h.call(st, {1040.0, 0.0}));
    EXPECT_EQ(st.bytes_in_use, bytes0);
}

}  // namespace
}  // namespace ekvara::testing
