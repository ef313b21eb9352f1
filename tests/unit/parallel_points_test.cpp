// The point loops of calc_h, calc_hp, calc_hhp, calc_scat, calc_scat_multi and calc_scat_all
// on several threads against the
// same calls on one thread: every result bit for bit, the same printed text and errors, the
// same accounting afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/aperture_table.h"
#include "calc/parallel_points.h"
#include "base/print.h"
#include "scat_fixture.h"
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
};

void expect_same(const outcome& got, const outcome& want, const std::string& what) {
    EXPECT_EQ(got.error, want.error) << what;
    EXPECT_EQ(got.printed, want.printed) << what;
    EXPECT_EQ(got.bytes_change, 0) << what;
    EXPECT_EQ(want.bytes_change, 0) << what;
    EXPECT_EQ(got.serials_used, want.serials_used) << what;
    EXPECT_EQ(got.clock_after, want.clock_after) << what;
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

outcome run(const setting& s, int code, int threads, const std::vector<point3>& points) {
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
        args = {4007.0, double(tx), double(rx), field_points(points), arg::column(amplitudes), 2.0};
    outcome out;
    h.call(st, args);
    out.results = h.results;
    out.error = h.error;
    out.printed = h.take();
    out.bytes_change = st.bytes_in_use - bytes;
    out.serials_used = st.signal_count - serial;
    out.clock_after = h.clock;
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
    };
    for (const row& r : rows) {
        std::vector<point3> points = centre;
        if (&r.s == &lossy) {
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

// A point whose calculation prints (an integration report) cannot print from a worker: it
// fails there, and the loops redo it, and every later point, on the calling thread.
TEST(parallel_points, a_point_that_prints_is_left_to_the_calling_thread) {
    sim_state st;
    st.worker_threads = 4;
    point_workers workers(st, 4);
    const point_outcome o = for_each_point(workers, 16, [&](int w, int64_t i) {
        if (i == 5) host_printf(*workers.states[static_cast<std::size_t>(w)], "Sum is %e \n", 1.0);
    });
    EXPECT_EQ(o.first_failed, 5);
    const std::vector<char>& failed = o.failed;
    // The points before it are done; no point after it is started.
    for (int64_t i = 0; i < 6; ++i) EXPECT_EQ(failed[static_cast<std::size_t>(i)], i == 5 ? 1 : 0) << i;
}

}  // namespace
}  // namespace ekvara
