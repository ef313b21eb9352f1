/*
 * Checks the commands that set an aperture's impulse response, excitation and baffle flag, sent as
 * numeric codes through a fake host. Each test prepares its own simulator with one aperture at
 * handle 0, then inspects the stored aperture, the byte count or the debug text. Calls within a
 * test build on one another, so later expectations depend on values set earlier.
 */
#include <gtest/gtest.h>

#include <limits>

#include "aperture_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

TEST(pulse, impulse_and_excitation_take_the_row_of_samples) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int64_t bytes0 = st.bytes_in_use;
    add_test_aperture(st, {{0, 0, 0}});
    const aperture& ap = *st.apertures[0];

    ASSERT_TRUE(h.call(st, {1050.0, 0.0, arg{1.0, 2.0, 3.0}}));
    EXPECT_EQ(ap.impulse->data, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(ap.impulse->start, 0);
    EXPECT_EQ(ap.impulse->fs, st.fs);
    // A column is one sample: the column count is the length.
    ASSERT_TRUE(h.call(st, {1051.0, 0.0, arg::column({4.0, 5.0, 6.0})}));
    EXPECT_EQ(ap.excitation->data, (std::vector<double>{4.0}));

    // Signals already set keep their samples when fs changes.
    st.fs = 50e6;
    ASSERT_TRUE(h.call(st, {1051.0, 0.0, arg{-1.0, 0.5}}));
    EXPECT_EQ(ap.excitation->fs, 50e6);
    EXPECT_EQ(ap.impulse->fs, 100e6);

    // Empty pulses are refused and the old signal stays.
    struct row { double code; arg samples; std::string error; };
    // The 0 by 3 matrix has three columns but no samples, so a length taken from the column count
    // alone would let it through.
    for (const row& r : {row{1050.0, arg::empty(), "Error: Impulse response must have at least one sample"},
                         row{1050.0, arg::matrix(0, 3, {}), "Error: Impulse response must have at least one sample"},
                         row{1051.0, arg::empty(), "Error: Excitation must have at least one sample"}}) {
        EXPECT_FALSE(h.call(st, {r.code, 0.0, r.samples}));
        EXPECT_EQ(h.error, r.error);
    }
    EXPECT_EQ(ap.impulse->n, 3);
    EXPECT_EQ(ap.excitation->n, 2);

    ASSERT_TRUE(h.call(st, {1040.0, 0.0}));
    EXPECT_EQ(st.bytes_in_use, bytes0);
}

TEST(pulse, new_excitation_is_made_before_the_old_one_is_released) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});  // impulse serial 0, excitation serial 1
    st.debug = 1;
    h.take();
    ASSERT_TRUE(h.call(st, {1051.0, 0.0, arg{1.0, 2.0}}));
    // The total peaks at 116 while both excitations are held: 72 before the call, plus 44 for the
    // new one, then less 36 for the old.
    EXPECT_EQ(h.take(),
              "Ekvara debug message: Setting impulse response for aperture. Calling xdc_excitation \n"
              "Allocate signal 2 samples, Signal starts at sample 0 \n"
              "Allocate signal 2, bytes=44 (2 samples), total number of bytes is 116\n"
              "Signal starts at 0.000000e+00 \n"
              "Free signal 1, bytes=36, total number of bytes is 80\n");
    EXPECT_EQ(st.bytes_in_use, 80);
}

TEST(pulse, baffle_flag_rounds_half_up) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});
    struct row { double flag; int16_t soft; };
    // A nonzero rounded value means soft: -0.5 rounds up to 0, but -0.6 rounds to -1 and so gives
    // 1. The value 65536 would become 0 if it were narrowed to int16_t before that test.
    for (const row& r : {row{1.0, 1}, row{0.0, 0}, row{0.7, 1}, row{0.4, 0}, row{-0.5, 0}, row{-0.6, 1}, row{65536.0, 1}}) {
        ASSERT_TRUE(h.call(st, {1066.0, 0.0, r.flag}));
        EXPECT_EQ(st.apertures[0]->soft_baffle, r.soft) << r.flag;
    }
    EXPECT_FALSE(h.call(st, {1066.0, 0.0, std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_EQ(h.error, "Error: Argument out of range: xdc_baffle: soft must be an integer from -2147483648 to 2147483647");
    // Still 1 from the 65536 row, as the refused call leaves the flag alone.
    EXPECT_EQ(st.apertures[0]->soft_baffle, 1);
}

}  // namespace
}  // namespace ekvara::testing
