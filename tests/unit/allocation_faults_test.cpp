// Every storage request of every command, made to fail in turn on a small real job: the n-th
// request of the call fails, for n = 1, 2, ... until the call gets through. Each failure must
// end the call with the module's allocation error and leave the simulator exactly as it was:
// the same apertures with the same elements and time lines, the same settings, the same signal
// accounting and the same field from a calculation that follows. (Leaks are left to the leak
// checker of the sanitizer run.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aperture/simulator.h"
#include "support/allocation_faults.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

const std::string no_memory = "Error: Not enough memory for this command";
const std::string no_signal = "Error: Not possible to allocate storage for signal";

const arg focus{0.0, 0.0, 0.03};
const arg two_points = arg::rows_of({{0.0, 0.0, 0.03}, {1e-3, 0.0, 0.04}});
const arg pulse{0.0, 0.5, 1.0, 0.5, 0.0, -0.5, -1.0, -0.5};

// A session with two small apertures: a linear array of 3 elements with a pulse (handle 0) and
// a piston (handle 1).
void small_job(simulator& st, fake_host& h) {
    init_quiet(st, h);
    st.worker_threads = 1;  // the n-th request must be the same one on every run
    ASSERT_TRUE(h.call(st, {1001.0, 3.0, 0.3e-3, 5e-3, 0.05e-3, 1.0, 2.0, focus})) << h.error;
    ASSERT_TRUE(h.call(st, {1050.0, 0.0, pulse})) << h.error;
    ASSERT_TRUE(h.call(st, {1010.0, 1e-3, 0.5e-3})) << h.error;
    h.take();
}

// Everything a failed call must leave as it was, as numbers.
std::vector<double> state_of(simulator& st, fake_host& h) {
    std::vector<double> s = {double(st.initialised), st.c, st.fs, double(st.use_att), st.att, st.freq_att,
                             st.att_f0, double(st.debug), double(st.show_times), double(st.use_rectangles),
                             double(st.use_triangles), double(st.use_lines), double(st.accurate_time_calc),
                             double(st.bytes_in_use), double(st.apertures.size())};
    if (!st.initialised) return s;
    const std::string printed = h.take();
    for (std::size_t slot = 0; slot < st.apertures.size(); ++slot) {
        s.push_back(st.apertures[slot] ? 1.0 : 0.0);
        if (!st.apertures[slot]) continue;
        const aperture& ap = *st.apertures[slot];
        s.insert(s.end(), {double(ap.soft_baffle), double(ap.quantize), ap.quant_step, ap.focus_center.x,
                           double(ap.impulse ? ap.impulse->n : 0), double(ap.excitation ? ap.excitation->n : 0),
                           double(ap.individual_excitation)});
        for (const physical_element& e : ap.physical)
            s.push_back(e.excitation ? double(e.excitation->n) : 0.0);
        for (double kind : {1.0, 2.0, 4.0, 5.0}) {
            EXPECT_TRUE(h.call(st, {1101.0, double(slot), kind})) << h.error;
            s.insert(s.end(), h.results[0].data.begin(), h.results[0].data.end());
        }
        if (std::isfinite(st.c) && st.c > 0 && std::isfinite(st.fs) && st.fs > 0) {
            EXPECT_TRUE(h.call(st, {4002.0, double(slot), two_points})) << h.error;
            s.insert(s.end(), h.results[0].data.begin(), h.results[0].data.end());
        }
    }
    h.take();
    h.printed = printed;
    return s;
}

struct job {
    const char* name;
    std::vector<arg> call;
    enum { quiet, loud, debug, uninitialised } start = quiet;  // the session the call meets
    std::string refusal = "";  // the error of a call that fails by design once memory suffices
};

void start_session(const job& j, simulator& st, fake_host& h) {
    small_job(st, h);
    if (j.start == job::loud) st.quiet = 0;   // the reminders of the settings print
    if (j.start == job::debug) st.debug = 1;  // every signal made and released prints
    if (j.start == job::uninitialised) {
        EXPECT_TRUE(h.call(st, {5002.0}));
        h.take();
    }
}

// Fails request n = 1, 2, ... of the call until it succeeds; returns the number of requests
// the successful call made. A call may also get through a failed request, where only a debug
// line of a release was lost: it must then do all it does without the failure.
long fail_every_request(const job& j) {
    std::vector<double> done;
    {
        simulator st;
        fake_host h;
        start_session(j, st, h);
        h.call(st, j.call);
        done = state_of(st, h);
    }
    for (long n = 1;; ++n) {
        simulator st;
        fake_host h;
        start_session(j, st, h);
        const std::vector<double> before = state_of(st, h);
        h.fail_request = n;
        const bool ok = h.call(st, j.call);
        h.fail_request = 0;
        if (!allocation_failure_happened()) {
            EXPECT_EQ(ok, j.refusal.empty()) << j.name;
            EXPECT_EQ(h.error, j.refusal) << j.name;
            if (std::getenv("EKVARA_SHOW_REQUESTS")) std::printf("%-28s %ld requests\n", j.name, n - 1);
            return n - 1;
        }
        if (ok) {
            EXPECT_EQ(state_of(st, h), done) << j.name << ": request " << n << " failed, the call did less";
            continue;
        }
        EXPECT_TRUE(h.error == no_memory || h.error == no_signal) << j.name << ", request " << n << ": " << h.error;
        EXPECT_TRUE(h.results.empty()) << j.name << ", request " << n;
        EXPECT_EQ(state_of(st, h), before) << j.name << ": request " << n << " changed the simulator";
        if (::testing::Test::HasFailure()) return -1;
    }
}

TEST(allocation_faults, every_failed_request_of_every_command_is_refused_and_changes_nothing) {
    const arg heights{1e-3, 2e-3};
    // One rectangle of 0.2 x 2 mm; one element bounded by four lines.
    const arg rect = arg::rows_of(
        {{1, -1e-4, -1e-3, 0, 1e-4, -1e-3, 0, 1e-4, 1e-3, 0, -1e-4, 1e-3, 0, 1, 2e-4, 2e-3, 0, 0, 0}});
    const arg line_element = arg::rows_of(
        {{1, 1, 0, 0, -1e-3, 0, 1, 1, 0, 1e-3, 0, 1, 1, 1, 0, -1e-3, 1, 1, 1, 0, 1e-3, 1, 1}});
    const std::vector<job> jobs = {
        {"xdc_linear_array", {1001.0, 4.0, 0.3e-3, 5e-3, 0.05e-3, 1.0, 2.0, focus}},
        {"xdc_2d_array", {1002.0, 2.0, 2.0, 0.3e-3, 0.3e-3, 0.0, 0.0, arg{1, 1, 1, 0}, 1.0, 1.0, focus}},
        {"xdc_focused_array", {1003.0, 3.0, 0.3e-3, 5e-3, 0.05e-3, 0.03, 1.0, 2.0, focus}},
        {"xdc_convex_array", {1004.0, 3.0, 0.3e-3, 5e-3, 0.05e-3, 0.05, 1.0, 2.0, focus}},
        {"xdc_convex_focused_array", {1005.0, 3.0, 0.3e-3, 5e-3, 0.05e-3, 0.05, 0.03, 1.0, 2.0, focus}},
        {"xdc_piston", {1010.0, 1e-3, 0.5e-3}},
        {"xdc_concave", {1011.0, 1e-3, 0.02, 0.5e-3}},
        {"xdc_linear_multirow", {1012.0, 2.0, 0.3e-3, 2.0, heights, 0.05e-3, 0.1e-3, 1.0, 1.0, focus}},
        {"xdc_focused_multirow", {1013.0, 2.0, 0.3e-3, 2.0, heights, 0.05e-3, 0.1e-3, 0.03, 1.0, 1.0, focus}},
        {"xdc_convex_focused_multirow",
         {1014.0, 2.0, 0.3e-3, 2.0, heights, 0.05e-3, 0.1e-3, 0.05, 0.03, 1.0, 1.0, focus}},
        {"xdc_rectangles", {1021.0, rect, arg{0.0, 0.0, 0.0}, focus}},
        {"xdc_lines", {1022.0, line_element, arg{0.0, 0.0, 0.0}, focus}},
        {"xdc_line_convert", {1031.0, 0.0}},
        {"xdc_convert", {1030.0, 0.0}},
        {"xdc_triangles", {1023.0, arg::rows_of({{1, 0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0, 1}}), arg{0.0, 0.0, 0.0}, focus}},
        {"xdc_triangles_old", {1020.0, arg::rows_of({{0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0}}), arg{1.0}, arg{0.0, 0.0, 0.0}, 1.0}},
        {"xdc_free", {1040.0, 0.0}},
        {"xdc_impulse", {1050.0, 0.0, pulse}},
        {"xdc_excitation", {1051.0, 0.0, pulse}},
        {"xdc_focus", {1060.0, 0.0, arg::column({0.0, 1e-6}), arg::rows_of({{0, 0, 0.02}, {0, 0, 0.04}})}},
        {"xdc_times_focus", {1061.0, 0.0, arg::column({0.0, 1e-6}), arg::rows_of({{0, 1e-8, 0}, {1e-8, 0, 0}})}},
        {"xdc_dynamic_focus", {1062.0, 0.0, 0.0, 0.1, 0.0}},
        {"xdc_center_focus", {1063.0, 0.0, arg{0.0, 1e-3, 0.0}}},
        {"xdc_quantization", {1065.0, 0.0, 1e-9}},
        {"xdc_baffle", {1066.0, 0.0, 1.0}},
        {"xdc_apodization", {1070.0, 0.0, arg::column({0.0, 1e-6}), arg::rows_of({{1, 0.5, 1}, {0.5, 1, 0.5}})}},
        {"ele_apodization", {1080.0, 0.0, arg::column({1.0, 3.0}), arg::rows_of({{0.5, 0.7}, {0.2, 0.1}})}},
        {"ele_delay", {1081.0, 0.0, arg::column({1.0, 2.0}), arg::rows_of({{1e-8, 2e-8}, {0.0, 1e-8}})}},
        {"ele_waveform", {1082.0, 0.0, arg::column({1.0, 3.0}), arg::rows_of({{1, -1, 0.5}, {0.5, 1, -1}})}},
        {"xdc_show", {1100.0, 0.0, 0.0}},
        {"xdc_quantization loud", {1065.0, 0.0, 1e-9}, job::loud},
        {"xdc_get", {1101.0, 0.0, 1.0}},
        {"calc_h", {4001.0, 0.0, two_points}},
        {"calc_hp", {4002.0, 0.0, two_points}},
        {"calc_hhp", {4003.0, 0.0, 1.0, two_points}},
        {"calc_scat", {4005.0, 0.0, 1.0, two_points, arg::column({1.0, 0.5})}},
        {"calc_scat_multi", {4006.0, 0.0, 1.0, two_points, arg::column({1.0, 0.5})}},
        {"calc_scat_all", {4007.0, 0.0, 0.0, two_points, arg::column({1.0, 0.5}), 2.0}},
        {"ekvara_init", {5001.0, 0.0}, job::uninitialised},
        {"ekvara_init logo", {5001.0, 1.0}, job::uninitialised},
        {"ekvara_end", {5002.0}},
        {"xdc_impulse debug", {1050.0, 0.0, pulse}, job::debug},
        {"ele_waveform debug", {1082.0, 0.0, arg::column({1.0, 3.0}), arg::rows_of({{1, -1, 0.5}, {0.5, 1, -1}})}, job::debug},
        {"calc_hp debug", {4002.0, 0.0, two_points}, job::debug},
        {"calc_scat_all debug", {4007.0, 0.0, 1.0, two_points, arg::column({1.0, 0.5}), 2.0}, job::debug},
        {"xdc_free debug", {1040.0, 0.0}, job::debug},
        {"ekvara_end debug", {5002.0}, job::debug},
        {"ekvara_debug", {5010.0, 1.0}},
        {"set_sampling", {5020.0, 50e6}, job::loud},
        {"set_option", {5050.0, arg::str("Show_Times"), 3.0}},
        {"set_option fs", {5050.0, arg::str("fs"), 50e6}, job::loud},
        {"set_option unknown", {5050.0, arg::str("speed"), 1.0}, job::quiet, "Error: Option not found in program"},
    };
    for (const job& j : jobs) {
        const long requests = fail_every_request(j);
        ASSERT_GE(requests, 0) << j.name;
    }
}

}  // namespace
}  // namespace ekvara::testing
