/*
 * Checks how apertures are registered, found by handle, given time-line entries and released. The
 * fixture registers apertures directly in the simulator, while commands go through the fake host,
 * whose return value, error and printed text are compared. The tests that count table slots, bytes
 * or signal serials rely on a new simulator each, because these run on from call to call. The
 * insertion tests need no simulator and work on a bare aperture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "aperture_fixture.h"
#include "base/host.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

std::vector<double> focus_times(const aperture& ap) {
    std::vector<double> t;
    for (const focus_entry& f : ap.focus_line) t.push_back(f.time);
    return t;
}

// Leaves every field but the time at its default; the flag test relies on such an entry not
// counting as dynamic.
focus_entry static_entry(double time) {
    focus_entry f;
    f.time = time;
    return f;
}

TEST(aperture_table, lowest_freed_slot_is_reused_and_table_never_shrinks) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    // Taken before the first aperture exists, so the last check shows that the signals of all five
    // apertures made here were given back.
    const int64_t bytes0 = st.bytes_in_use;
    EXPECT_EQ(add_test_aperture(st, {{0, 0, 0}}), 0);
    EXPECT_EQ(add_test_aperture(st, {{0, 0, 0}}), 1);
    EXPECT_EQ(add_test_aperture(st, {{0, 0, 0}}), 2);
    // Emptying slot 1 leaves a hole and the count stays 3, so handle 2 keeps its meaning. The next
    // aperture fills the hole; the one after finds none and extends the table with slot 3.
    ASSERT_TRUE(h.call(st, {1040.0, 1.0}));
    EXPECT_EQ(st.n_apertures(), 3);
    EXPECT_EQ(add_test_aperture(st, {{0, 0, 0}}), 1);
    EXPECT_EQ(st.n_apertures(), 3);
    EXPECT_EQ(add_test_aperture(st, {{0, 0, 0}}), 3);
    for (double handle : {0.0, 1.0, 2.0, 3.0}) ASSERT_TRUE(h.call(st, {1040.0, handle}));
    EXPECT_EQ(st.n_apertures(), 4);
    EXPECT_EQ(st.bytes_in_use, bytes0);
}

TEST(aperture_table, lookup_rounds_half_up_and_tells_undefined_from_freed) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const std::string not_defined = "Ekvara error: This aperture has not been defined";
    const std::string freed = "Ekvara error: This aperture has been freed and is not defined";

    // No table yet: every handle is undefined.
    EXPECT_FALSE(h.call(st, {1040.0, 0.0}));
    EXPECT_EQ(h.error, not_defined);

    add_test_aperture(st, {{0, 0, 0}});
    add_test_aperture(st, {{0, 0, 0}});
    add_test_aperture(st, {{0, 0, 0}});
    // The results fit floor(handle + 0.5): 1.4 gives 1, 1.5 gives 2 and -0.5 gives 0. Rounding
    // halves away from zero would turn -0.5 into -1 and miss the table.
    EXPECT_EQ(&lookup_aperture(st, 1.4), st.apertures[1].get());
    EXPECT_EQ(&lookup_aperture(st, 1.5), st.apertures[2].get());
    EXPECT_EQ(&lookup_aperture(st, -0.5), st.apertures[0].get());
    ASSERT_TRUE(h.call(st, {1040.0, 1.0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct row { double handle; std::string error; };
    // -0.6 rounds to -1 and is undefined, while 0.6 rounds to 1, the slot freed above. 4294967296
    // is 2^32, which would turn into the live handle 0 if it were cut to 32 bits before the range
    // check.
    for (const row& r : {row{3.0, not_defined}, row{-1.0, not_defined}, row{-0.6, not_defined},
                         row{nan, not_defined}, row{inf, not_defined}, row{-inf, not_defined},
                         row{1e12, not_defined}, row{4294967296.0, not_defined}, row{1.0, freed}, row{0.6, freed}}) {
        EXPECT_FALSE(h.call(st, {1040.0, r.handle})) << r.handle;
        EXPECT_EQ(h.error, r.error) << r.handle;
        EXPECT_THROW(lookup_aperture(st, r.handle), host_error);
    }
    EXPECT_EQ(st.n_apertures(), 3);
    EXPECT_NE(st.apertures[0], nullptr);
    EXPECT_NE(st.apertures[2], nullptr);
}

TEST(aperture_table, first_entry_is_never_displaced_and_equal_times_go_first) {
    aperture ap;
    insert_focus_entry(ap, static_entry(0.0));
    insert_focus_entry(ap, static_entry(2e-6));
    insert_focus_entry(ap, static_entry(1e-6));
    EXPECT_EQ(focus_times(ap), (std::vector<double>{0.0, 1e-6, 2e-6}));

    // Order by time holds only from the second entry on: 2e-6 came first and stays in front, 1e-6
    // goes behind it, and 0.5e-6 then lands between the two.
    aperture late_first;
    insert_focus_entry(late_first, static_entry(2e-6));
    insert_focus_entry(late_first, static_entry(1e-6));
    insert_focus_entry(late_first, static_entry(0.5e-6));
    EXPECT_EQ(focus_times(late_first), (std::vector<double>{2e-6, 0.5e-6, 1e-6}));

    // A newcomer is placed before an older entry of the same time.
    aperture ties;
    insert_apodization_entry(ties, {0.0, {1.0}});
    insert_apodization_entry(ties, {1e-6, {2.0}});
    insert_apodization_entry(ties, {1e-6, {3.0}});
    insert_apodization_entry(ties, {5e-6, {4.0}});
    ASSERT_EQ(ties.apodization_line.size(), 4u);
    // The weights serve as labels: two entries share the time 1e-6, so only their values tell
    // which one was inserted later.
    EXPECT_EQ(ties.apodization_line[1].values[0], 3.0);
    EXPECT_EQ(ties.apodization_line[2].values[0], 2.0);
    EXPECT_EQ(ties.apodization_line[3].values[0], 4.0);
}

TEST(aperture_table, fixed_flags_follow_the_entries) {
    aperture ap;
    insert_focus_entry(ap, static_entry(0.0));
    EXPECT_EQ(ap.focus_fixed, 1);
    insert_focus_entry(ap, static_entry(1e-6));
    EXPECT_EQ(ap.focus_fixed, 0);

    // One entry alone does not make the focus fixed; a dynamic entry clears the flag even as the
    // only one.
    aperture dynamic;
    focus_entry d = static_entry(0.0);
    d.dynamic = 1;
    insert_focus_entry(dynamic, d);
    EXPECT_EQ(dynamic.focus_fixed, 0);

    aperture apo;
    insert_apodization_entry(apo, {0.0, {1.0}});
    EXPECT_EQ(apo.apodization_fixed, 1);
    // The second entry repeats both time and weight, yet the flag clears: the number of entries
    // decides, not whether the weights change.
    insert_apodization_entry(apo, {0.0, {1.0}});
    EXPECT_EQ(apo.apodization_fixed, 0);
}

TEST(aperture_table, free_releases_waveforms_then_impulse_then_excitation) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}});  // impulse serial 0, excitation serial 1
    ASSERT_TRUE(h.call(st, {1082.0, 0.0, arg::column({2.0}), arg{1.0, 2.0, 3.0}}));  // serial 2
    // A signal counts 8 bytes per sample plus 28: 36 for each one-sample pulse and 52 for the
    // three-sample waveform. The totals printed below fall from 124 to 72, 36 and 0.
    ASSERT_EQ(st.bytes_in_use, 36 + 36 + 52);
    st.debug = 1;
    h.take();
    ASSERT_TRUE(h.call(st, {1040.0, 0.0}));
    EXPECT_EQ(h.take(),
              "Ekvara debug message: Freeing aperture. Calling xdc_free \n"
              "Free signal 2, bytes=52, total number of bytes is 72\n"
              "Free signal 0, bytes=36, total number of bytes is 36\n"
              "Free signal 1, bytes=36, total number of bytes is 0\n");
    EXPECT_EQ(st.bytes_in_use, 0);
    EXPECT_EQ(st.apertures[0], nullptr);
}

// Every command of the aperture settings prints its debug text first, then refuses a call
// with one argument too few in its own words, and changes nothing.
TEST(aperture_commands, too_few_arguments_after_the_debug_text) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});
    st.debug = 1;
    // nrhs is the smallest accepted argument count and includes the command code, so the loop
    // stops one short: 1040 is sent alone, and 1062 with three zeros after it.
    struct row { double code; int nrhs; const char* debug; const char* wording; };
    const row rows[] = {
        {1040, 2, "Freeing aperture. Calling xdc_free", "free aperture"},
        {1050, 3, "Setting impulse response for aperture. Calling xdc_impulse", "set aperture impulse response"},
        {1051, 3, "Setting impulse response for aperture. Calling xdc_excitation", "set aperture excitation pulse"},
        {1060, 4, "Setting focus time line. Calling xdc_focus", "set focus time line"},
        {1061, 4, "Setting focus time line. Calling xdc_focus", "set focus time line"},
        {1062, 5, "Setting dynamic focus time line. Calling xdc_dynamic_focusing", "set dynamic focus time line"},
        {1063, 3, "Setting focus center point. Calling xdc_center_focus", "set focus center point"},
        {1065, 3, "Setting quantization for aperture", "set quantization of delays"},
        {1066, 3, "Setting baffle condition for aperture", "set baffle condition for aperture"},
        {1070, 4, "Setting apodization time line. Calling xdc_apodization", "set apodization time line"},
        {1080, 4, "Setting apodization for mathematical elements. Calling ele_apodization",
         "set apodization for mathematical elements"},
        {1081, 4, "Setting delay values for mathematical elements. Calling ele_delay",
         "set delay for mathematical elements"},
        {1082, 4, "Setting waveform for physical elements. Calling ele_waveform", "set waveform for physical elements"},
        {1100, 3, "Showing aperture. Calling xdc_show", "show aperture"},
        {1101, 3, "Getting aperture information. Calling xdc_get", "xdc_get"},
    };
    for (const row& r : rows) {
        std::vector<arg> args{arg(r.code)};
        while (static_cast<int>(args.size()) < r.nrhs - 1) args.push_back(arg(0.0));
        h.take();
        EXPECT_FALSE(h.call(st, args));
        EXPECT_EQ(h.take(), std::string("Ekvara debug message: ") + r.debug + " \n") << r.code;
        EXPECT_EQ(h.error, std::string("Internal Error 5: Too few parameters to ") + r.wording) << r.code;
    }
    // The zeros sent above include the valid handle 0, so a command that acted before counting its
    // arguments could have changed this aperture.
    ASSERT_NE(st.apertures[0], nullptr);
    EXPECT_EQ(st.apertures[0]->focus_line.size(), 1u);
}

}  // namespace
}  // namespace ekvara::testing
