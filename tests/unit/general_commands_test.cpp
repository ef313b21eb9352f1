/*
 * Drives the session commands through a fake host: 5001 opens a session, 5002 closes it, 5010 sets
 * the debug flag, 5020 the sampling frequency and 5050 a named option. Each call takes a
 * simulator, which holds all session state, and a list whose first number picks the command. The
 * host keeps the last error in `error` and collects printed text until `take()` returns and
 * empties it, so tests call `take()` to drop text they don't want before the step they check.
 * Except for the tests of 5001 itself, a session must be open before any other command is
 * accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/aperture_table.h"
#include "signal/signal.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

// Only ever passed in as an argument. It can't be an expected value, because NaN compares unequal
// even to itself.
const double nan = std::numeric_limits<double>::quiet_NaN();

const std::string banner =
    "      **************************************************************\n"
    "      *                                                            *\n"
    "      *                        E K V A R A                         *\n"
    "      *                                                            *\n"
    "      *              Simulator for ultrasound systems              *\n"
    "      *                                                            *\n"
    "      *                     Ekvara developers                      *\n"
    "      *                       Version 0.1.0                        *\n"
    "      *       Documentation: README.md of the Ekvara sources       *\n"
    "      *                                                            *\n"
    "      **************************************************************\n";

// Ends in a newline because it is printed and read with `take()`; the error texts below arrive in
// `h.error` without one.
const std::string fs_warning = "Warning:  Remember to set all pulses in apertures for the new sampling frequency\n";
const std::string already = "Ekvara error: Ekvara already initialized. Call ekvara_end before reinitializing.";
const std::string not_found = "Error: Option not found in program";
const std::string out_of_range = "Error: Option value out of range";

// An aperture holding accounted signals, so that freeing it shows in the accounting.
int32_t add_aperture_with_signals(simulator& st) {
    // Three signals in all: two owned by the aperture and one by its second physical element. The
    // first physical element has none, so releasing has to cope with both kinds.
    auto ap = std::make_unique<aperture>();
    ap->impulse = new_signal(st, 10, 0);
    ap->excitation = new_signal(st, 3, 0);
    ap->physical.resize(2);
    ap->physical[1].excitation = new_signal(st, 5, 0);
    ap->physical[1].own_excitation = 1;
    // The table takes over ownership here. The returned handle is what 1040 expects, converted to
    // double like every command argument.
    return register_aperture(st, std::move(ap));
}

// The state right after 5001, also used to show that refused calls changed nothing. It requires
// that no aperture or signal exists. A quiet session differs from a normal one in two fields only,
// `show_times` and `quiet`.
void expect_defaults(const simulator& st, bool quiet) {
    EXPECT_EQ(st.n_apertures(), 0);
    EXPECT_EQ(st.use_rectangles, 1);
    EXPECT_EQ(st.use_triangles, 0);
    EXPECT_EQ(st.use_lines, 0);
    EXPECT_EQ(st.accurate_time_calc, 0);
    EXPECT_EQ(st.c, 1540.0);
    EXPECT_EQ(st.fs, 100e6);
    EXPECT_EQ(st.use_att, 0);
    EXPECT_EQ(st.att, 0.0);
    EXPECT_EQ(st.freq_att, 0.0);
    EXPECT_EQ(st.att_f0, 0.0);
    EXPECT_EQ(st.disp_ref, 20.0);
    EXPECT_EQ(st.bytes_in_use, 0);
    EXPECT_EQ(st.signal_count, 0);
    EXPECT_EQ(st.initialised, 1);
    EXPECT_EQ(st.debug, 0);
    EXPECT_EQ(st.show_times, quiet ? 0 : 1);
    EXPECT_EQ(st.show_times_interval, 5);
    EXPECT_EQ(st.quiet, quiet ? 1 : 0);
    EXPECT_EQ(st.calc_kind, 0);
}

TEST(ekvara_init, modes_choose_logo_banner_and_quiet) {
    struct row {
        double mode;
        std::string printed;
        bool quiet;
    };
    // The mode is rounded half up, floor(x + 0.5), and then only its sign counts: zero prints the
    // banner, positive evaluates the logo command first, negative is quiet. So 0.5 becomes 1 and
    // shows the logo, -0.5 becomes 0 and still prints the banner, and -0.51 becomes -1 and prints
    // nothing.
    const std::vector<row> rows = {
        {0.0, banner, false},
        {1.0, "<eval:ekvara_logo;>" + banner, false},
        {0.5, "<eval:ekvara_logo;>" + banner, false},
        {7.0, "<eval:ekvara_logo;>" + banner, false},
        {-0.5, banner, false},
        {-0.51, "", true},
        {-1.0, "", true},
    };
    for (const row& r : rows) {
        // Every row needs its own simulator, since a state that is already initialised refuses
        // 5001.
        simulator st;
        fake_host h;
        ASSERT_TRUE(h.call(st, {5001.0, r.mode})) << r.mode << h.error;
        EXPECT_EQ(h.take(), r.printed) << r.mode;
        expect_defaults(st, r.quiet);
    }
}

TEST(ekvara_init, refusals_leave_the_state_alone) {
    simulator st;
    fake_host h;
    EXPECT_FALSE(h.call(st, {5001.0}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to initialize program");
    // The rounded mode must fit 32 bits: -3e9 lies below the smallest value, -2147483648, and NaN
    // has no integer value at all.
    for (const arg& mode : {arg(nan), arg(1e300), arg(-3e9)}) {
        EXPECT_FALSE(h.call(st, {5001.0, mode}));
        EXPECT_EQ(h.error, out_of_range);
    }
    EXPECT_FALSE(h.call(st, {5001.0, arg::cell()}));
    EXPECT_EQ(h.error, "Error: ekvara_init: mode must be a real number or matrix, not cell");
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(st.initialised, 0);

    ASSERT_TRUE(h.call(st, {5001.0, 0.0}));
    h.take();
    // Moves c away from its default of 1540, so that a refused 5001 which had reset the options
    // anyway would show up in the last check.
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("c"), 1480.0}));
    // A second initialisation is refused before its arguments are looked at.
    for (const std::vector<arg>& call : {std::vector<arg>{5001.0, 1.0}, std::vector<arg>{5001.0}}) {
        // The call without a mode is the telling one: if arguments were checked first, it would
        // report too few parameters instead.
        EXPECT_FALSE(h.call(st, call));
        EXPECT_EQ(h.error, already);
    }
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(st.c, 1480.0);
}

TEST(ekvara_end, frees_every_aperture_and_returns_to_the_guard) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_aperture_with_signals(st);
    const int32_t freed = add_aperture_with_signals(st);
    add_aperture_with_signals(st);
    // Frees the middle one of three apertures, leaving a gap in the table that 5002 has to step
    // over on its way to the third.
    ASSERT_TRUE(h.call(st, {1040.0, double(freed)}));  // an empty slot is skipped
    EXPECT_GT(st.bytes_in_use, 0);

    // The surplus argument 99 is accepted and has no effect.
    ASSERT_TRUE(h.call(st, {5002.0, 99.0}));
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(st.initialised, 0);
    EXPECT_EQ(st.n_apertures(), 0);
    EXPECT_EQ(st.bytes_in_use, 0);
    // Once the session is closed, even 5002 itself is stopped by the check for an open session.
    EXPECT_FALSE(h.call(st, {5002.0}));
    EXPECT_EQ(h.error, "Error: You must call ekvara_init as the first procedure to initialize ekvara");
}

TEST(ekvara_end, debug_lines_of_the_released_signals_are_printed) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_aperture_with_signals(st);
    // Debugging is switched on only after the aperture exists, and the output is emptied
    // afterwards, so what remains to be read comes from 5002 alone.
    ASSERT_TRUE(h.call(st, {5010.0, 1.0}));
    h.take();
    ASSERT_TRUE(h.call(st, {5002.0}));
    // 5002 has no debug text of its own; what it prints is the release of three signals.
    const std::string printed = h.take();
    EXPECT_EQ(printed.find("Ekvara debug message"), std::string::npos);
    EXPECT_NE(printed, "");
    EXPECT_EQ(st.bytes_in_use, 0);
}

TEST(ekvara_end, a_new_session_starts_from_the_defaults) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t handle = add_aperture_with_signals(st);
    // The value 3 differs from the default of each of these fields, so any field that 5001 failed
    // to reset would be caught by `expect_defaults`.
    for (const char* name : {"use_att", "att", "freq_att", "att_f0", "accurate_time_calc", "use_lines", "c"})
        ASSERT_TRUE(h.call(st, {5050.0, arg::str(name), 3.0})) << name;
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("show_times"), 9.0}));
    ASSERT_TRUE(h.call(st, {5020.0, 3e6}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("debug"), 1.0}));
    ASSERT_TRUE(h.call(st, {5002.0}));
    // The options keep their values until the next initialisation.
    EXPECT_EQ(st.c, 3.0);
    EXPECT_EQ(st.debug, 1);
    h.take();

    ASSERT_TRUE(h.call(st, {5001.0, 0.0}));
    // The banner alone, although debug was still 1 when the command began: the leftover flag adds
    // no line to the new session's output.
    EXPECT_EQ(h.take(), banner);
    expect_defaults(st, false);
    EXPECT_FALSE(h.call(st, {1040.0, double(handle)}));
    // The message says never defined, not freed, so the old handle leaves no trace in the new
    // session's table.
    EXPECT_EQ(h.error, "Ekvara error: This aperture has not been defined");
}

TEST(set_debug, stores_the_rounded_flag_in_16_bits) {
    struct row {
        double value;
        int16_t stored;
    };
    // Values are rounded half up and then cut to their low 16 bits, read as signed. Thus 2.5 gives
    // 3 and -2.5 gives -2, while 65536 gives 0, 70000 gives 70000 - 65536 = 4464, and 32768 wraps
    // to -32768.
    for (const row& r : std::vector<row>{{1, 1}, {2.5, 3}, {-2.5, -2}, {0.49, 0}, {65536, 0}, {70000, 4464},
                                         {32768, -32768}}) {
        simulator st;
        fake_host h;
        init_quiet(st, h);
        ASSERT_TRUE(h.call(st, {5010.0, r.value})) << r.value;
        EXPECT_EQ(st.debug, r.stored) << r.value;
    }
    simulator st;
    fake_host h;
    init_quiet(st, h);
    EXPECT_FALSE(h.call(st, {5010.0}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set debug flag");
    EXPECT_FALSE(h.call(st, {5010.0, nan}));
    EXPECT_EQ(h.error, out_of_range);
    EXPECT_EQ(st.debug, 0);
}

TEST(set_sampling, stores_fs_as_given_and_warns_unless_quiet) {
    simulator st;
    fake_host h;
    ASSERT_TRUE(h.call(st, {5001.0, 0.0}));
    h.take();
    ASSERT_TRUE(h.call(st, {5020.0, 12345.678}));
    EXPECT_EQ(st.fs, 12345.678);
    EXPECT_EQ(h.take(), fs_warning);
    ASSERT_TRUE(h.call(st, {5020.0, -1.0}));  // not validated
    EXPECT_EQ(st.fs, -1.0);
    h.take();
    EXPECT_FALSE(h.call(st, {5020.0}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set sampling frequency");
    EXPECT_FALSE(h.call(st, {5020.0, arg::empty()}));
    EXPECT_EQ(h.error, "Error: Argument is empty or not numeric");
    EXPECT_EQ(st.fs, -1.0);
    EXPECT_EQ(h.take(), "");

    // A second simulator on the same host: whether the warning is printed depends on the quiet
    // flag of the state, and both ways of setting fs, 5020 and the option, obey it.
    simulator quiet;
    init_quiet(quiet, h);
    ASSERT_TRUE(h.call(quiet, {5020.0, 2e6}));
    ASSERT_TRUE(h.call(quiet, {5050.0, arg::str("fs"), 3e6}));
    EXPECT_EQ(quiet.fs, 3e6);
    EXPECT_EQ(h.take(), "");
}

TEST(set_option, every_option_reaches_its_field) {
    simulator st;
    fake_host h;
    ASSERT_TRUE(h.call(st, {5001.0, 0.0}));
    h.take();
    // This option tests for nonzero instead of rounding: -0.2 would round to 0, yet the flag
    // becomes 1. Compare `accurate_time_calc` below, where 1.5 is rounded to 2.
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_att"), -0.2}));
    EXPECT_EQ(st.use_att, 1);
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_att"), 0.0}));
    EXPECT_EQ(st.use_att, 0);
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("att"), 1.5}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("freq_att"), 0.5e-6}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("att_f0"), 3.5e6}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("accurate_time_calc"), 1.5}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("c"), 1480.25}));
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(st.att, 1.5);
    EXPECT_EQ(st.freq_att, 0.5e-6);
    EXPECT_EQ(st.att_f0, 3.5e6);
    EXPECT_EQ(st.accurate_time_calc, 2);
    EXPECT_EQ(st.c, 1480.25);
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("fs"), 40e6}));
    EXPECT_EQ(st.fs, 40e6);
    EXPECT_EQ(h.take(), fs_warning);
    // Option names are matched without regard to case.
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("DEBUG"), 2.0}));
    EXPECT_EQ(st.debug, 2);
    EXPECT_EQ(h.take(), "");  // the debug text is printed only from the next command on
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("debug"), 0.0}));
    // The flag is looked at when the command starts, so the call that switches debugging off still
    // prints its own text.
    EXPECT_EQ(h.take(), "Ekvara debug message: Setting option in program \n");
}

TEST(set_option, show_times_sets_display_and_interval) {
    struct row {
        double value;
        int16_t shown;
        int32_t interval;
    };
    // The value is rounded first. Zero or less turns the display off, anything else turns it on,
    // and only a result above 2 also becomes the interval: 2.6 rounds to 3 and sets it, 2.49
    // rounds to 2 and leaves the default of 5.
    for (const row& r : std::vector<row>{
             {1, 1, 5}, {2, 1, 5}, {3, 1, 3}, {2.6, 1, 3}, {2.49, 1, 5}, {60, 1, 60}, {0, 0, 5}, {-4, 0, 5}}) {
        simulator st;
        fake_host h;
        init_quiet(st, h);
        ASSERT_TRUE(h.call(st, {5050.0, arg::str("Show_Times"), r.value})) << r.value;
        EXPECT_EQ(st.show_times, r.shown) << r.value;
        EXPECT_EQ(st.show_times_interval, r.interval) << r.value;
    }
}

TEST(set_option, element_kinds_exclude_each_other) {
    struct step {
        const char* name;
        double value;
        int16_t rectangles, triangles, lines;
    };
    // The steps build on each other in one session, starting from rectangles on. A value that is
    // nonzero after the cut to 16 bits clears the other two kinds; zero clears only its own. That
    // is why 65536, stored as 0, leaves rectangles at 1, while -1 clears them, and why all three
    // can end up 0.
    const std::vector<step> steps = {
        {"use_lines", 1, 0, 0, 1},      {"use_triangles", 1, 0, 1, 0},  {"use_triangles", 0, 0, 0, 0},
        {"use_rectangles", 0.5, 1, 0, 0}, {"use_lines", 65536, 1, 0, 0},  {"use_lines", -1, 0, 0, -1},
        {"use_rectangles", 0, 0, 0, -1},
    };
    simulator st;
    fake_host h;
    init_quiet(st, h);
    for (const step& s : steps) {
        ASSERT_TRUE(h.call(st, {5050.0, arg::str(s.name), s.value})) << s.name;
        EXPECT_EQ(st.use_rectangles, s.rectangles) << s.name << " " << s.value;
        EXPECT_EQ(st.use_triangles, s.triangles) << s.name << " " << s.value;
        EXPECT_EQ(st.use_lines, s.lines) << s.name << " " << s.value;
    }
}

TEST(set_option, unknown_names_are_reported_with_their_text) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const std::string long_name(250, 'Q');
    struct row {
        arg name;
        std::string printed;
    };
    // The printed name is in lower case, stops after 199 characters and is empty when the argument
    // is not text. A trailing space counts as part of the name, so "use_att " does not match.
    const std::vector<row> rows = {
        {arg::str("use_att "), "Trying to set option: use_att  \n"},
        {arg::str("Speed"), "Trying to set option: speed \n"},
        {arg::str(""), "Trying to set option:  \n"},
        {arg::str(long_name), "Trying to set option: " + std::string(199, 'q') + " \n"},
        {arg::str(std::string("Q\0c", 3)), "Trying to set option: q \n"},  // the name ends at a zero
        {arg(1540.0), "Trying to set option:  \n"},
        {arg::cell(), "Trying to set option:  \n"},
    };
    for (const row& r : rows) {
        // The value is not read when the name is unknown, so a bad one does not matter.
        EXPECT_FALSE(h.call(st, {5050.0, r.name, arg::cell()}));
        EXPECT_EQ(h.error, not_found);
        EXPECT_EQ(h.take(), r.printed);
    }
}

TEST(set_option, name_with_an_embedded_zero_is_no_known_option) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    // The explicit length 3 keeps the zero and the x in the string. The comparison sees all three
    // characters, so this is not the option c, although the printed text looks like it.
    EXPECT_FALSE(h.call(st, {5050.0, arg::str(std::string("c\0x", 3)), 1600.0}));
    EXPECT_EQ(h.error, "Error: Option not found in program");
    EXPECT_EQ(h.take(), "Trying to set option: c \n");  // printed up to the zero
    EXPECT_EQ(st.c, 1540.0);
}

TEST(set_option, bad_values_change_nothing) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    struct row {
        const char* name;
        arg value;
        std::string error;
    };
    // Type, emptiness and range are each refused with their own message. Text is not parsed as a
    // number, so "1e6" is an error, and the integer options reject what does not fit 32 bits, such
    // as 1e10.
    const std::vector<row> rows = {
        {"c", arg::cell(), "Error: set_option: value must be a real number or matrix, not cell"},
        {"fs", arg::str("1e6"), "Error: set_option: value must be a real number or matrix, not char"},
        {"att", arg::empty(), "Error: Argument is empty or not numeric"},
        {"debug", arg(nan), out_of_range},
        {"show_times", arg(1e10), out_of_range},
        {"use_triangles", arg(-1e300), out_of_range},
        {"accurate_time_calc", arg(std::numeric_limits<double>::infinity()), out_of_range},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(h.call(st, {5050.0, arg::str(r.name), r.value})) << r.name;
        EXPECT_EQ(h.error, r.error) << r.name;
    }
    EXPECT_FALSE(h.call(st, {5050.0, arg::str("c")}));
    EXPECT_EQ(h.error, "Internal Error 5: Too few parameters to set program option");
    EXPECT_EQ(h.take(), "");
    // One check after all the refusals is enough, because no row had the right to change any
    // field.
    expect_defaults(st, true);
}

}  // namespace
}  // namespace ekvara::testing
