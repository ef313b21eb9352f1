// The point loops of calc_h, calc_hp, calc_hhp, calc_scat, calc_scat_multi and calc_scat_all
// on several threads against the
// same calls on one thread: every result bit for bit, the same printed text and errors, the
// same accounting afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/aperture_table.h"
#include "calc/parallel_points.h"
#include "base/print.h"
#include "scat_fixture.h"
#include "support/allocation_faults.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_points;

// What a call left behind: its results, text and error, and the accounting it changed.
struct outcome {
    std::map<int, testing::result_matrix> results;
    std::string printed;
    std::string error;
    int64_t bytes_change = 0;
    int32_t serials_used = 0;
    long long clock_after = 0;
    int results_made = 0;  // also by a call that failed
    bool failure_met = false;  // the storage failure armed for the call happened
    std::map<int, testing::result_matrix> again;  // the same call repeated with memory enough
};

void expect_same(const outcome& got, const outcome& want, const std::string& what) {
    EXPECT_EQ(got.error, want.error) << what;
    EXPECT_EQ(got.printed, want.printed) << what;
    EXPECT_EQ(got.bytes_change, 0) << what;
    EXPECT_EQ(want.bytes_change, 0) << what;
    EXPECT_EQ(got.serials_used, want.serials_used) << what;
    EXPECT_EQ(got.clock_after, want.clock_after) << what;
    // A failing call makes no result one thread would not make (a large one would be wasted).
    EXPECT_EQ(got.results_made, want.results_made) << what;
    ASSERT_EQ(got.results.size(), want.results.size()) << what;
    for (const auto& [slot, m] : want.results) {
        const testing::result_matrix& g = got.results.at(slot);
        ASSERT_EQ(g.rows, m.rows) << what << " slot " << slot;
        ASSERT_EQ(g.cols, m.cols) << what << " slot " << slot;
        // Bit for bit: equal values are not enough (the sign of a zero counts too).
        EXPECT_EQ(std::memcmp(g.data.data(), m.data.data(), m.data.size() * sizeof(double)), 0)
            << what << " slot " << slot;
    }
}

// A fresh initialised state with a transmit and a receive array (8 elements each, the receiving
// one with 3 rectangles per element in elevation), set up by
// `prepare`; then one call of `code` with the given points on `threads` threads.
struct setting {
    const char* name;
    std::function<void(simulator&, fake_host&, int32_t tx, int32_t rx)> prepare;
    bool two_apertures;
};

// `arm`, when given, arms a storage failure for the call (allocation_faults.h); the call is
// then repeated without it.
outcome run(const setting& s, int code, int threads, const std::vector<point3>& points, double decimation = 2.0,
            const std::function<void()>& arm = nullptr) {
    simulator st;
    fake_host h;
    testing::init_quiet(st, h);
    const int32_t tx = testing::scat_array(st, h, 8);
    const int32_t rx = s.two_apertures ? testing::scat_array(st, h, 8, 3) : tx;
    s.prepare(st, h, tx, rx);
    h.take();
    st.worker_threads = threads;
    const int64_t bytes = st.bytes_in_use;
    const int32_t serial = st.signal_count;
    std::vector<double> amplitudes(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) amplitudes[i] = 1.0 + 0.25 * static_cast<double>(i % 4);
    std::vector<arg> args;
    if (code == 4001 || code == 4002) args = {double(code), double(tx), field_points(points)};
    if (code == 4003) args = {4003.0, double(tx), double(rx), field_points(points)};
    if (code == 4005 || code == 4006)
        args = {double(code), double(tx), double(rx), field_points(points), arg::column(amplitudes)};
    if (code == 4007)
        args = {4007.0, double(tx), double(rx), field_points(points), arg::column(amplitudes), decimation};
    outcome out;
    if (arm) arm();
    h.call(st, args);
    if (arm) {
        out.failure_met = testing::allocation_failure_happened();
        testing::limit_allocation_size(0);
        testing::fail_large_request(0, 0);
    }
    out.results = h.results;
    out.error = h.error;
    out.printed = h.take();
    out.bytes_change = st.bytes_in_use - bytes;
    out.serials_used = st.signal_count - serial;
    out.clock_after = h.clock;
    out.results_made = h.results_made;
    if (arm) {
        h.call(st, args);
        out.again = h.results;
        h.take();
    }
    return out;
}

void set_attenuation(fake_host& h, simulator& st, double freq_att) {
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_att"), 1.0}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("freq_att"), freq_att}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("att_f0"), 3e6}));
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("att"), freq_att * 3e6}));
}

// Beyond 40 us one way the transmitting elements are switched off: deeper points get no
// transmit response.
void gate(simulator& st, int32_t handle) {
    aperture& ap = *st.apertures[static_cast<std::size_t>(handle)];
    insert_apodization_entry(ap, apodization_entry{40e-6, std::vector<double>(ap.physical.size(), 0.0)});
}

// First close to the axis at 40 mm (short responses), then a sweep from -15 to 15 mm
// sideways at growing depth (longer and later responses, so the kept pulse spectrum has to
// grow part way through); every 11th point at 80 mm, beyond the gate of `gate`.
std::vector<point3> sweep(int n) {
    std::vector<point3> p;
    for (int j = 0; j < n; ++j) {
        const double half = n / 2;
        point3 q = j < n / 2 ? point3{0.5e-3 * (j % 5 - 2), 0.2e-3 * (j % 3), 40e-3 + 0.02e-3 * j}
                             : point3{-15e-3 + 30e-3 * (j - half) / half, 1e-3, 8e-3 + 0.3e-3 * (j - half)};
        if (j % 11 == 5) q.z = 80e-3;
        p.push_back(q);
    }
    return p;
}

const setting settings[] = {
    {"plain", [](simulator&, fake_host&, int32_t, int32_t) {}, false},
    {"attenuation", [](simulator& st, fake_host& h, int32_t, int32_t) { set_attenuation(h, st, 50e-6); }, false},
    {"soft baffle, accurate timing",
     [](simulator& st, fake_host& h, int32_t tx, int32_t) {
         ASSERT_TRUE(h.call(st, {1066.0, double(tx), 1.0}));
         ASSERT_TRUE(h.call(st, {5050.0, arg::str("accurate_time_calc"), 1.0}));
     },
     false},
    {"own element waveforms",
     [](simulator& st, fake_host& h, int32_t tx, int32_t) {
         ASSERT_TRUE(h.call(st, {1082.0, double(tx), arg::column({2.0, 5.0}),
                                 arg::rows_of({{1, -0.5, 0.25, 0.1}, {0.5, 1, -1, 0.5}})}));
     },
     false},
    {"points without response, attenuation",
     [](simulator& st, fake_host& h, int32_t tx, int32_t) {
         gate(st, tx);
         set_attenuation(h, st, 50e-6);
     },
     false},
    {"two apertures", [](simulator& st, fake_host&, int32_t tx, int32_t) { gate(st, tx); }, true},
    {"receiving aperture of triangles",
     [](simulator& st, fake_host& h, int32_t, int32_t rx) { ASSERT_TRUE(h.call(st, {1030.0, double(rx)})); }, true},
    {"receiving aperture of bounding lines",
     [](simulator& st, fake_host& h, int32_t, int32_t rx) { ASSERT_TRUE(h.call(st, {1031.0, double(rx)})); }, true},
    {"two apertures, attenuation",
     [](simulator& st, fake_host& h, int32_t tx, int32_t) {
         gate(st, tx);
         set_attenuation(h, st, 50e-6);
     },
     true},
};

TEST(parallel_points, every_thread_count_gives_the_one_thread_results_bit_for_bit) {
    const std::vector<point3> points = sweep(300);
    for (const setting& s : settings) {
        for (int code : {4001, 4002, 4003, 4005, 4006, 4007}) {
            const outcome one = run(s, code, 1, points);
            ASSERT_EQ(one.error, "") << s.name << " " << code;
            for (int threads : {2, 3, 8})
                expect_same(run(s, code, threads, points), one,
                            std::string(s.name) + " " + std::to_string(code) + " on " + std::to_string(threads));
        }
    }
}

// calc_scat_all works through its scatterers in chunks, two of them held at a time: enough
// scatterers for several rounds of each, and a failure deep into a later chunk.
TEST(parallel_points, calc_scat_all_over_many_chunks_ends_as_on_one_thread) {
    std::vector<point3> points = sweep(1100);
    std::vector<point3> failing = points;
    {
        simulator st;
        fake_host h;
        testing::init_quiet(st, h);
        failing[700] = st.apertures.at(static_cast<std::size_t>(testing::scat_array(st, h, 8)))->physical[2].rects[0].center;
    }
    for (const setting* s : {&settings[0], &settings[5]}) {
        for (const std::vector<point3>* p : {&points, &failing}) {
            const outcome one = run(*s, 4007, 1, *p);
            EXPECT_EQ(one.error, p == &points ? "" : "Error: Field point coincides with the centre of a rectangle")
                << s->name;
            for (int threads : {3, 8})
                expect_same(run(*s, 4007, threads, *p), one, std::string(s->name) + " on " + std::to_string(threads));
        }
    }
}

// Points along a line at one depth with attenuation (full-transform responses): every
// response spans most of the common sample axis, so the columns the team makes are a large
// part of a result of several megabytes, and their memory goes back to the system part-way
// through writing it. Every 13th point is beyond the gate: no response.
TEST(parallel_points, columns_that_fill_most_of_the_result_come_out_as_on_one_thread) {
    std::vector<point3> points;
    for (int j = 0; j < 4000; ++j) points.push_back({-8e-3 + 16e-3 * j / 3999.0, 0.5e-3, j % 13 == 6 ? 80e-3 : 30e-3});
    const setting& s = settings[4];
    const outcome one = run(s, 4001, 1, points);
    ASSERT_EQ(one.error, "");
    for (int threads : {2, 8}) expect_same(run(s, 4001, threads, points), one, "on " + std::to_string(threads));
}

TEST(parallel_points, a_failing_late_point_ends_the_call_as_on_one_thread) {
    // A point at the centre of a rectangle, far into the list.
    std::vector<point3> centre = sweep(200);
    const setting plain = settings[0];
    // Two apertures: the point is at the centre of a receiving rectangle only.
    const setting two = {"two apertures", [](simulator&, fake_host&, int32_t, int32_t) {}, true};
    // With a strong frequency-dependent loss a point tens of metres away needs an attenuated
    // pulse longer than any transform (the allocation report, whose serial and byte figures
    // show the accounting at that point) or longer than any sample index. The other points
    // stay within 10 mm.
    const setting lossy = {"lossy", [](simulator& st, fake_host& h, int32_t, int32_t) {
                               set_attenuation(h, st, 0.2);
                               ASSERT_TRUE(h.call(st, {5050.0, arg::str("att"), 0.0}));
                           },
                           true};
    // Without attenuation a scatterer 2.1 km away widens the summed signal beyond the largest
    // signal: the addition of its echo fails, with the report of what is held then.
    const setting far = {"far", [](simulator&, fake_host&, int32_t, int32_t) {}, true};
    const std::string no_storage = "Error: Not possible to allocate storage for signal";
    const std::string no_index = "Error: Time or sample index out of range in field calculation";
    const std::string at_centre = "Error: Field point coincides with the centre of a rectangle";
    struct row {
        const setting& s;
        int code;
        double far_depth;  // m, of the late point of the lossy runs
        std::string error;
    };
    const row rows[] = {
        {plain, 4001, 0, at_centre},      {plain, 4002, 0, at_centre},
        {plain, 4003, 0, at_centre},      {plain, 4005, 0, at_centre},
        {plain, 4006, 0, at_centre},      {plain, 4007, 0, at_centre},
        {two, 4003, 0, at_centre},        {two, 4005, 0, at_centre},
        {two, 4006, 0, at_centre},        {two, 4007, 0, at_centre},
        {lossy, 4002, 100, no_storage},   {lossy, 4003, 60, no_storage},
        {lossy, 4005, 60, no_storage},    {lossy, 4006, 60, no_storage},
        {lossy, 4007, 60, no_storage},    {lossy, 4003, 120, no_index},
        {far, 4005, 2100, no_storage},    {far, 4006, 2100, no_storage},
    };
    for (const row& r : rows) {
        std::vector<point3> points = centre;
        if (&r.s == &lossy || &r.s == &far) {
            points.resize(48);
            for (std::size_t j = 0; j < points.size(); ++j) points[j] = {0.2e-3 * (j % 7), 0.0, 5e-3 + 0.1e-3 * j};
            points[41].z = r.far_depth;
        } else {
            // The first rectangle of the transmitting array's first element, or a rectangle of
            // the receiving array's fourth.
            simulator st;
            fake_host h;
            testing::init_quiet(st, h);
            const int32_t tx = testing::scat_array(st, h, 8);
            const int32_t rx = testing::scat_array(st, h, 8, 3);
            points[170] = &r.s == &two ? st.apertures.at(static_cast<std::size_t>(rx))->physical[3].rects[1].center
                                       : st.apertures.at(static_cast<std::size_t>(tx))->physical[0].rects[0].center;
        }
        const outcome one = run(r.s, r.code, 1, points);
        EXPECT_EQ(one.error, r.error) << r.code;
        if (r.error == no_storage) {
            EXPECT_NE(one.printed.find("FATAL ERROR"), std::string::npos) << r.code;
        }
        for (int threads : {2, 8})
            expect_same(run(r.s, r.code, threads, points), one,
                        std::string(r.s.name) + " " + std::to_string(r.code) + " on " + std::to_string(threads));
    }
}

// On a team calc_scat_all lays its result out first and adds the pair sums into its columns;
// where a chunk's step runs out of storage, the sums made so far go over to the plain loop,
// which goes on from the first scatterer not done. With a pulse of 4,066 samples the kept
// spectrum (4,096 samples) serves the first nine scatterers, 38 to 40 mm deep; the tenth, 3 mm
// deep, has longer element responses and needs one of 8,192 (order as given: ten scatterers
// are not sorted). So the requests of more than 4,096 samples come in a fixed order: the result
// (when decimated by 2, not by 256), the grown spectrum, planned on the calling thread, then
// the tenth scatterer's transmit sides convolved with it on the members. A passing failure at
// one of these steps must end as one thread ends without it, a lasting one as one thread ends
// under the same limit, and either way the apertures stay as they were.
TEST(parallel_points, calc_scat_all_hands_its_sums_over_after_a_storage_failure_as_on_one_thread) {
    auto long_pulse = [](simulator& st, fake_host& h, int32_t tx, int32_t) {
        std::vector<double> excitation(3988);
        for (std::size_t j = 0; j < excitation.size(); ++j) excitation[j] = std::sin(0.3 * double(j)) / (1.0 + 1e-3 * j);
        ASSERT_TRUE(h.call(st, {1051.0, double(tx), arg::matrix(1, excitation.size(), excitation)})) << h.error;
    };
    const setting one = {"one aperture", long_pulse, false};
    const setting two = {"two apertures", long_pulse, true};
    std::vector<point3> points;
    for (int j = 0; j < 9; ++j) points.push_back({0.25e-3 * (j - 4), 0.2e-3 * (j % 3), 38e-3 + 0.5e-3 * (j % 5)});
    points.push_back({0.3e-3, 0.0, 3e-3});
    const std::size_t spectrum_bytes = 4096 * sizeof(double);
    struct row {
        const char* what;
        double decimation;
        long k;  // the k-th large request fails once; 0: every large request fails
    };
    const row rows[] = {
        {"result refused once", 2, 1},
        {"grown spectrum refused once", 256, 1},
        {"transmit side with the grown spectrum refused once", 256, 2},
        {"result and grown spectrum refused", 2, 0},
        {"grown spectrum refused, the result made", 256, 0},
    };
    for (const setting* s : {&one, &two}) {
        for (const row& r : rows) {
            const std::string what = std::string(s->name) + ", " + r.what;
            const outcome enough = run(*s, 4007, 1, points, r.decimation);
            ASSERT_EQ(enough.error, "") << what;
            auto arm = [&] {
                if (r.k == 0) testing::limit_allocation_size(spectrum_bytes);
                else testing::fail_large_request(spectrum_bytes, r.k);
            };
            outcome want = enough;
            // The result laid out for the columns is made again at the end once the sums went
            // over (the host replaces the first).
            if (r.decimation == 256) ++want.results_made;
            if (r.k == 0) {
                want = run(*s, 4007, 1, points, r.decimation, arm);
                ASSERT_EQ(want.error, "Error: Not possible to allocate storage for signal") << what;
                ASSERT_NE(want.printed.find("FATAL ERROR"), std::string::npos) << what;
                // Laid out first, the result is made before the storage runs out: only the
                // storage a calculation cannot foresee lets a failing call make its result.
                if (r.decimation == 256) want.results_made = 1;
            }
            for (int threads : {2, 8}) {
                const outcome got = run(*s, 4007, threads, points, r.decimation, arm);
                const std::string on = what + " on " + std::to_string(threads);
                if (r.k != 0) {
                    EXPECT_TRUE(got.failure_met) << on;
                }
                expect_same(got, want, on);
                ASSERT_EQ(got.again.size(), enough.results.size()) << on;
                for (const auto& [slot, m] : enough.results) EXPECT_EQ(got.again.at(slot).data, m.data) << on;
            }
        }
    }
}

// On a team calc_h makes its result once the points that can hold the earliest start and the
// latest end are made, and writes every other column as it is made. Here those points are
// the nearest (4 mm) and the deepest (80 mm); point 15, 6 mm to the side at 6 mm depth, holds
// neither but has the longest response (at 400 MHz), the only request above 3,000 bytes
// besides the result's. Its storage refused once (on a member, after the result is made) must
// end as one thread ends without the failure: the plain loop goes on from it.
TEST(parallel_points, calc_h_goes_on_from_a_point_that_fails_after_its_result_is_made) {
    std::vector<point3> points;
    for (int j = 0; j < 40; ++j) points.push_back({0.2e-3 * (j % 5 - 2), 0.0, 40e-3 + 0.01e-3 * j});
    points[5] = {0.0, 0.0, 4e-3};
    points[25] = {0.0, 0.0, 80e-3};
    points[15] = {6e-3, 0.0, 6e-3};
    const setting fine = {"400 MHz", [](simulator& st, fake_host& h, int32_t, int32_t) {
                              ASSERT_TRUE(h.call(st, {5020.0, 400e6})) << h.error;
                          }, false};
    const outcome one = run(fine, 4001, 1, points);
    ASSERT_EQ(one.error, "");
    for (int threads : {3, 8}) {
        const outcome got = run(fine, 4001, threads, points, 2.0, [] { testing::fail_large_request(3000, 2); });
        EXPECT_TRUE(got.failure_met) << threads;
        expect_same(got, one, "calc_h on " + std::to_string(threads));
    }
}

TEST(parallel_points, progress_lines_and_clock_readings_are_those_of_one_thread) {
    const setting timed = {"timed", [](simulator& st, fake_host& h, int32_t, int32_t) {
                               ASSERT_TRUE(h.call(st, {5050.0, arg::str("show_times"), 3.0}));
                               h.clock_step = 1;  // every reading is one second later
                           },
                           false};
    const std::vector<point3> points = sweep(120);
    for (int code : {4001, 4002, 4003, 4005, 4006, 4007}) {
        const outcome one = run(timed, code, 1, points);
        ASSERT_NE(one.printed.find("% of the calculation performed"), std::string::npos) << code;
        ASSERT_NE(one.printed.find("Calculation will take roughly"), std::string::npos) << code;
        expect_same(run(timed, code, 4, points), one, "timed " + std::to_string(code));
    }
}

}  // namespace
}  // namespace ekvara

namespace ekvara {
namespace {

// What an item prints in a worker is kept with the item and shown through the caller just
// before in_order reaches it; the item is not redone. A failed item's text is dropped (the
// caller redoes the item, which prints it again); without in_order the text waits in the
// outcome.
TEST(parallel_points, what_an_item_prints_is_shown_in_item_order_without_redoing_it) {
    simulator st;
    fake_host h;
    st.io = &h;
    point_workers team(st, 4);
    auto item = [&](int w, int64_t i) {
        const sim_state& ws = *team.states[static_cast<std::size_t>(w)];
        if (i % 3 == 0) host_printf(ws, "Sum of %d is %e \n", int(i), 0.5 * double(i));
        if (i == 30) {
            host_printf(ws, "FATAL ERROR: item 30\n");
            throw host_error("Error: item 30");
        }
    };
    const point_outcome o = for_each_point(team, 40, item, [&](int64_t i, int64_t) {
        host_printf(st, "item %d done\n", int(i));
    });
    EXPECT_EQ(o.first_failed, 30);
    for (int64_t i = 0; i < 30; ++i) EXPECT_EQ(o.failed[static_cast<std::size_t>(i)], 0) << i;
    std::string want;
    for (int i = 0; i < 30; ++i) {
        char line[64];
        if (i % 3 == 0) {
            std::snprintf(line, sizeof line, "Sum of %d is %e \n", i, 0.5 * i);
            want += line;
        }
        std::snprintf(line, sizeof line, "item %d done\n", i);
        want += line;
    }
    EXPECT_EQ(h.take(), want);

    point_outcome kept = for_each_point(team, 12, item);
    EXPECT_EQ(kept.first_failed, 12);
    EXPECT_EQ(h.take(), "");
    EXPECT_EQ(kept.printed.size(), 4u);
    kept.show_printed(st, 9);
    kept.show_printed(st, 9);
    kept.show_printed(st, 10);
    EXPECT_EQ(h.take(), "Sum of 9 is 4.500000e+00 \n");
}

// Apertures of triangle fans whose integrals are reported as not convergent at points in the
// plane of two of their edges: every command prints the reports and computes the results of
// one thread, whatever the thread count.
TEST(parallel_points, reports_of_points_come_as_on_one_thread) {
    // A fan of 16 triangles of radius 0.5 mm about the origin in the plane z = 0, two
    // triangles per element (8 elements), the edges of the first and the ninth along the x
    // axis.
    const double radius = 0.5e-3;
    auto fan = [&](simulator& st, fake_host& h) {
        const std::size_t m = 16;
        std::vector<double> v(11 * m, 0.0);
        for (std::size_t r = 0; r < m; ++r) {
            const double p0 = 2 * M_PI * double(r) / m, p1 = 2 * M_PI * double(r + 1) / m;
            v[r] = double(r / 2 + 1);
            v[r + 4 * m] = radius * std::cos(p0);
            v[r + 5 * m] = radius * std::sin(p0);
            v[r + 7 * m] = radius * std::cos(p1);
            v[r + 8 * m] = radius * std::sin(p1);
            v[r + 10 * m] = 1.0;
        }
        const std::vector<double> centers(8 * 3, 0.0);
        EXPECT_TRUE(h.call(st, {1023.0, arg::matrix(m, 11, v), arg::matrix(8, 3, centers), arg{0.0, 0.0, 30e-3}}))
            << h.error;
        const int32_t handle = static_cast<int32_t>(h.results.at(0)(0, 0));
        EXPECT_TRUE(h.call(st, {1050.0, double(handle), arg::matrix(1, 3, {1.0, -0.5, 0.25})})) << h.error;
        return handle;
    };
    // Across the fan in the plane y = 0 at 10 mm; at x = -1.05 times the radius (every fifth
    // point) some integrals are reported.
    std::vector<point3> points;
    for (int k = 0; k < 40; ++k) points.push_back({((k % 5 == 1 ? 9 : k) - 19.5) * radius / 10, 0.0, 10e-3});
    std::vector<double> amplitudes(points.size(), 1.0);
    // One aperture both ways; two; two with attenuation and progress lines between the reports.
    for (int variant : {0, 1, 2}) {
        const bool two = variant > 0;
        for (int code : {4001, 4002, 4003, 4005, 4006, 4007}) {
            outcome one;
            for (int threads : {1, 2, 4}) {
                simulator st;
                fake_host h;
                testing::init_quiet(st, h);
                const int32_t tx = fan(st, h);
                const int32_t rx = two ? fan(st, h) : tx;
                if (variant == 2) {
                    set_attenuation(h, st, 50e-6);
                    ASSERT_TRUE(h.call(st, {5050.0, arg::str("show_times"), 3.0}));
                    h.clock_step = 1;
                }
                h.take();
                st.worker_threads = threads;
                const int32_t serial = st.signal_count;
                std::vector<arg> args;
                if (code == 4001 || code == 4002) args = {double(code), double(tx), field_points(points)};
                if (code == 4003) args = {4003.0, double(tx), double(rx), field_points(points)};
                if (code == 4005 || code == 4006)
                    args = {double(code), double(tx), double(rx), field_points(points), arg::column(amplitudes)};
                if (code == 4007)
                    args = {4007.0, double(tx), double(rx), field_points(points), arg::column(amplitudes), 1.0};
                outcome got;
                h.call(st, args);
                got.results = h.results;
                got.error = h.error;
                got.printed = h.take();
                got.serials_used = st.signal_count - serial;
                got.clock_after = h.clock;
                const std::string what = std::to_string(code) + " variant " + std::to_string(variant) + " on " +
                                         std::to_string(threads);
                if (threads == 1) {
                    one = got;
                    ASSERT_EQ(one.error, "") << what;
                    EXPECT_NE(one.printed.find("Not possible to find convergent integral for triangles \n"),
                              std::string::npos) << what;
                    if (variant == 2) {
                        EXPECT_NE(one.printed.find("% of the calculation performed"), std::string::npos) << what;
                    }
                } else {
                    expect_same(got, one, what);
                }
            }
        }
    }
}

}  // namespace
}  // namespace ekvara
