/*
 * Checks how a command code, the first argument of a call, is rounded, range-checked and routed to
 * its module, and which refusal wins when several apply. Each test makes its own simulator and
 * host and judges a call by its result, h.error and the printed text. Except for the tests of the
 * uninitialised state and of rounding, init_quiet must come first, or the initialisation guard
 * would answer instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

const std::string guard_text = "Error: You must call ekvara_init as the first procedure to initialize ekvara";
const std::string no_args_text = "Internal Error 1: Mat_ekvara must be called with at least one argument";
const std::string main_code_text = "Internal Error 3: Illegal main_code found in Mat_ekvara.";
const std::string transducer_text =
    "Internal Error 4: Illegal function_code found in Mat_ekvara, module Transducer commands.";
const std::string field_text = "Internal Error 4: Illegal function_code found in Mat_ekvara, module Field calculation.";
const std::string general_text = "Internal Error 4: Illegal function_code found in Mat_ekvara, module General commands.";

// Inside this namespace the name hides the C library function nan, so the tables below use the
// constant.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The guard comes before any check of the code, so illegal codes get the same text as legal ones.
// 5000.4 and 5001.5 round to 5000 and 5002, hence neither counts as the init code 5001.
TEST(dispatch, refuses_everything_but_init_before_initialisation) {
    simulator st;
    fake_host h;
    // Legal and illegal codes alike, and codes that are no integer at all.
    for (double code : {5002.0, 5010.0, 5050.0, 1021.0, 4001.0, 5003.0, 0.0, 5000.4, 5001.5, -5001.0, 1e300,
                        nan, inf, -inf}) {
        EXPECT_FALSE(h.call(st, {code, 1.0, 1.0})) << code;
        EXPECT_EQ(h.error, guard_text) << code;
    }
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(st.initialised, 0);
}

// The same text before and after initialisation shows that the argument count is tested ahead of
// the guard.
TEST(dispatch, no_arguments_is_refused_in_every_state) {
    simulator st;
    fake_host h;
    EXPECT_FALSE(h.call(st, {}));
    EXPECT_EQ(h.error, no_args_text);
    init_quiet(st, h);
    EXPECT_FALSE(h.call(st, {}));
    EXPECT_EQ(h.error, no_args_text);
    EXPECT_EQ(st.initialised, 1);
}

TEST(dispatch, illegal_codes_name_their_module) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    struct row {
        double code;
        // A reference, so it must be bound to one of the constants above; a string made in the
        // table would be gone once the vector is filled.
        const std::string& text;
    };
    // Rounding comes before routing: 4999.4 stays in the field module and 999.4 becomes 999, which
    // belongs to none. The sign counts, so -5001 is not 5001. Values beyond int, from 2147483648 =
    // 2^31 up to infinity, need a range check before conversion, which C++ leaves undefined for
    // them.
    const std::vector<row> rows = {
        {4004, field_text},       {4008, field_text},       {4999.4, field_text},
        {1064, transducer_text},  {1006, transducer_text},  {1102, transducer_text},
        {5003, general_text},     {5999, general_text},     {2001, main_code_text},
        {3000, main_code_text},   {6001, main_code_text},   {0, main_code_text},
        {999.4, main_code_text},  {-1, main_code_text},     {-1001, main_code_text},
        {-5001, main_code_text},  {1e300, main_code_text},  {nan, main_code_text},
        {inf, main_code_text},    {-inf, main_code_text},   {2147483648.0, main_code_text},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(h.call(st, {r.code})) << r.code;
        EXPECT_EQ(h.error, r.text) << r.code;
    }
    // A refused command leaves the simulator usable.
    EXPECT_EQ(st.initialised, 1);
    EXPECT_TRUE(h.call(st, {5020.0, 2e6}));
    EXPECT_EQ(st.fs, 2e6);
}

TEST(dispatch, codes_are_rounded_half_up) {
    simulator st;
    fake_host h;
    EXPECT_TRUE(h.call(st, {5001.4, -1.0}));  // initialise
    EXPECT_EQ(st.initialised, 1);
    // Leaving out the flag makes the refusal name the command that was reached, which shows the
    // rounded code.
    EXPECT_FALSE(h.call(st, {5009.5}));  // 5010
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set debug flag");
    EXPECT_FALSE(h.call(st, {5010.4999}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set debug flag");
    EXPECT_TRUE(h.call(st, {5001.5}));  // 5002 ends the session
    EXPECT_EQ(st.initialised, 0);
    // This case separates half up from half to even, which would give 5000 and be refused; 5001.5
    // and 5009.5 round alike under both.
    EXPECT_TRUE(h.call(st, {5000.5, -1.0}));  // 5001 again
    EXPECT_EQ(st.initialised, 1);
}

TEST(dispatch, code_that_is_no_number_is_refused) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    EXPECT_FALSE(h.call(st, {arg::empty()}));
    EXPECT_EQ(h.error, "Error: Argument is empty or not numeric");
    EXPECT_FALSE(h.call(st, {arg::cell()}));
    EXPECT_EQ(h.error, "Error: Mat_ekvara: code must be a real number or matrix, not cell");
    // A char code is no number either, even one whose character value would be a command.
    EXPECT_FALSE(h.call(st, {arg::str("A")}));
    EXPECT_EQ(h.error, "Error: Mat_ekvara: code must be a real number or matrix, not char");
}

// Each command announces itself before it counts its arguments, so a refused call still leaves its
// debug line.
TEST(dispatch, debug_text_comes_before_the_argument_count_check) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    ASSERT_TRUE(h.call(st, {5010.0, 1.0}));
    EXPECT_EQ(h.take(), "");  // the flag was still clear when the command began
    EXPECT_FALSE(h.call(st, {5010.0}));
    EXPECT_EQ(h.take(), "Ekvara debug message: Setting debug flag \n");
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set debug flag");
    // The line printed here also shows that the refused 5010 call left the debug flag set.
    EXPECT_FALSE(h.call(st, {5020.0}));
    EXPECT_EQ(h.take(), "Ekvara debug message: Setting sampling frequency \n");
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set sampling frequency");
    // The option name alone is not enough; the command needs a further argument.
    EXPECT_FALSE(h.call(st, {5050.0, arg::str("c")}));
    EXPECT_EQ(h.take(), "Ekvara debug message: Setting option in program \n");
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set program option");
}

}  // namespace
}  // namespace ekvara::testing
