// The bounds on where a point's rectangle response lies, against the spans of the responses
// themselves, and calc_h's result, laid out from the extremes they select, against one thread's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "calc/point_response.h"
#include "calc/response_bound.h"
#include "field_fixture.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;

// 30 mm straight ahead, passed as the last argument of each creating command in the table.
const arg focus{0.0, 0.0, 30e-3};

// The apertures of the table: how each is made, and what is set on it afterwards.
struct aperture_case {
    const char* name;
    // The complete call, command code first, handed to the host unchanged.
    std::vector<arg> make;
    bool accurate;
    bool switch_off;  // every third element off beyond 10 us, by the apodization time line
    // With a dynamic focus, reach_of is expected to report whole as false.
    bool dynamic;
};

// The linear array meets the three switches one at a time; the other shapes also combine them, as
// in the convex case that is both accurate and dynamic.
const aperture_case cases[] = {
    {"linear", {1001.0, 16.0, 0.25e-3, 5e-3, 0.05e-3, 1.0, 5.0, focus}, false, false, false},
    {"linear, accurate timing", {1001.0, 16.0, 0.25e-3, 5e-3, 0.05e-3, 2.0, 5.0, focus}, true, false, false},
    {"linear, elements switched off", {1001.0, 16.0, 0.25e-3, 5e-3, 0.05e-3, 1.0, 5.0, focus}, false, true, false},
    {"linear, dynamic focus", {1001.0, 16.0, 0.25e-3, 5e-3, 0.05e-3, 1.0, 5.0, focus}, false, false, true},
    {"elevation focused", {1003.0, 12.0, 0.3e-3, 5e-3, 0.05e-3, 0.02, 1.0, 6.0, focus}, false, false, false},
    {"elevation focused, accurate", {1003.0, 12.0, 0.3e-3, 5e-3, 0.05e-3, 0.02, 1.0, 6.0, focus}, true, true, false},
    {"convex", {1004.0, 12.0, 0.3e-3, 5e-3, 0.05e-3, 0.01, 2.0, 3.0, focus}, false, false, false},
    {"convex, accurate", {1004.0, 12.0, 0.3e-3, 5e-3, 0.05e-3, 0.01, 2.0, 3.0, focus}, true, false, true},
    {"2-D", {1002.0, 4.0, 3.0, 0.3e-3, 0.4e-3, 0.05e-3, 0.05e-3, arg::matrix(1, 12, std::vector<double>(12, 1.0)), 2.0, 2.0, focus},
     false, false, false},
    {"2-D, accurate", {1002.0, 4.0, 3.0, 0.3e-3, 0.4e-3, 0.05e-3, 0.05e-3, arg::matrix(1, 12, std::vector<double>(12, 1.0)), 2.0, 2.0,
                       focus},
     true, true, false},
};

// Owns the simulator along with the handle, so the reference from ap() is good only as long as
// this object lives. make has to fill it first.
struct made_aperture {
    simulator st;
    fake_host h;
    int32_t handle = 0;
    const aperture& ap() const { return *st.apertures[static_cast<std::size_t>(handle)]; }
};

void make(made_aperture& m, const aperture_case& c) {
    testing::init_quiet(m.st, m.h);
    ASSERT_TRUE(m.h.call(m.st, c.make)) << c.name << ": " << m.h.error;
    // Read before the settings below, whose calls replace the results.
    m.handle = static_cast<int32_t>(m.h.results[0](0, 0));
    const double n = static_cast<double>(m.ap().physical.size());
    if (c.accurate) {
        ASSERT_TRUE(m.h.call(m.st, {5050.0, arg::str("accurate_time_calc"), 1.0}));
    }
    if (c.dynamic) {
        ASSERT_TRUE(m.h.call(m.st, {1062.0, double(m.handle), 0.0, 0.1, 0.0})) << m.h.error;
    }
    if (c.switch_off) {
        std::vector<double> on(static_cast<std::size_t>(n), 1.0), some(static_cast<std::size_t>(n), 1.0);
        // Elements 0, 3, 6 and so on go off: with 16 elements, six of them.
        for (std::size_t i = 0; i < some.size(); i += 3) some[i] = 0.0;
        std::vector<double> rows = on;
        rows.insert(rows.end(), some.begin(), some.end());
        // Two rows of weights, from 0 and from 10 us (arg::matrix takes them column by column).
        std::vector<double> by_row(rows.size());
        // Turns two rows laid end to end into column order. With 16 elements, the second weight of
        // element 3 moves from rows[19] to by_row[7].
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t i = 0; i < on.size(); ++i) by_row[i * 2 + r] = rows[r * on.size() + i];
        ASSERT_TRUE(m.h.call(m.st, {1070.0, double(m.handle), arg::column({0.0, 10e-6}),
                                    arg::matrix(2, on.size(), by_row)}))
            << m.h.error;
    }
}

// Far, near the surface (where the trapezoids are stretched over the true arrival times), just
// above a corner, on a corner, beyond the switch-off time; a row swept sideways at depth.
std::vector<point3> points_of(const aperture& ap) {
    // Needs an aperture with at least two physical elements, which the arrays in the table have.
    const rect_element& r = ap.physical[1].rects[0];
    const point3 c = r.corners[2];
    std::vector<point3> p = {{0, 0, 40e-3},  {-12e-3, 1e-3, 9e-3}, {1e-3, 0.2e-3, 0.05e-3}, {c.x, c.y, c.z + 1e-6},
                             c,              {2e-3, -1e-3, 0.3e-3}, {0, 0, 20e-3},          {3e-3, 0, 80e-3}};
    // 21 points from -10 to 10 mm in x while z goes from 5 to 45 mm, making 29 with the eight
    // above.
    for (int j = 0; j <= 20; ++j) p.push_back({-10e-3 + 1e-3 * j, 0.5e-3, 5e-3 + 2e-3 * j});
    return p;
}

TEST(response_bound, every_bound_holds_the_span_of_the_response) {
    for (const aperture_case& c : cases) {
        made_aperture m;
        make(m, c);
        const aperture& ap = m.ap();
        // Worked out once, after make has applied all the settings, and then reused for all the
        // points.
        const aperture_reach reach = reach_of(m.st, ap);
        EXPECT_EQ(reach.whole, !c.dynamic) << c.name;
        int bounded = 0;
        for (const point3& P : points_of(ap)) {
            const std::string what = std::string(c.name) + " at " + std::to_string(P.x * 1e3) + " " +
                                     std::to_string(P.y * 1e3) + " " + std::to_string(P.z * 1e3) + " mm";
            point_scratch scratch;
            std::vector<double> delays, apods;
            // Set before the bounds as well as the response, so that they work from the same
            // state.
            m.st.calc_kind = 0;
            const sample_bound fine = rect_response_bound(m.st, ap, reach, P, delays, apods);
            const sample_bound coarse = coarse_response_bound(m.st, reach, P);
            const sample_reach sure = rect_response_reach(m.st, ap, P, delays, apods);
            const signal_ptr s = point_response(m.st, ap, P, scratch);
            // Absent must agree with a missing response in both directions: a false absence would
            // lose samples, and a missed one would claim a span that isn't there.
            ASSERT_EQ(fine.absent(), s == nullptr) << what;
            // The coarse bound looks at less and never reports absence for these points, even
            // where the response is null.
            EXPECT_FALSE(coarse.absent()) << what;
            if (!s) {
                EXPECT_FALSE(sure.known) << what;
                continue;
            }
            const int64_t start = s->start;
            // One past the last sample, so an end bound may equal it.
            const int64_t end = start + s->n;
            for (const sample_bound& b : {fine, coarse}) {
                // lo and hi enclose the response from outside. For samples 500 up to 620, a bound
                // of 480 to 650 passes and one starting at 501 fails.
                EXPECT_LE(b.lo, start) << what;
                EXPECT_GE(b.hi, end) << what;
            }
            ASSERT_TRUE(sure.known) << what;
            // The reach works from inside: the response starts no later than start_at_most and
            // ends no earlier than end_at_least, so this stretch is certain to be covered.
            EXPECT_GE(sure.start_at_most, start) << what;
            EXPECT_LE(sure.end_at_least, end) << what;
            // Not so loose as to be useless: within a few tens of samples where it is claimed.
            if (fine.lo != sample_bound{}.lo) {
                ++bounded;
                EXPECT_GT(fine.lo, start - 200) << what;
                EXPECT_LT(fine.hi, end + 200) << what;
            }
        }
        // More than 20 of the 29 points must get a real bound; otherwise a function that never
        // claims one would pass.
        EXPECT_GT(bounded, 20) << c.name;
    }
}

TEST(response_bound, points_at_or_next_to_the_surface_claim_no_bound) {
    made_aperture m;
    make(m, cases[0]);
    const aperture& ap = m.ap();
    const aperture_reach reach = reach_of(m.st, ap);
    const rect_element& r = ap.physical[3].rects[2];
    std::vector<double> delays, apods;
    // The rectangle's centre, one of its corners, and a point 10 um above the centre.
    for (const point3& P : {r.center, r.corners[1], point3{r.center.x, r.center.y, r.center.z + 10e-6}}) {
        // The fine bound is checked by its lower end and the coarse one by its upper end; both
        // must keep their default values.
        EXPECT_EQ(rect_response_bound(m.st, ap, reach, P, delays, apods).lo, sample_bound{}.lo);
        EXPECT_EQ(coarse_response_bound(m.st, reach, P).hi, sample_bound{}.hi);
    }
}

// calc_h's result, made from the extremes of the points the bounds select, on 1 and 4 threads.
TEST(response_bound, calc_h_lays_out_its_result_as_on_one_thread) {
    for (const aperture_case& c : cases) {
        std::vector<testing::result_matrix> got;
        for (int threads : {1, 4}) {
            // A new simulator for each thread count, so nothing is carried over from the first run
            // to the second.
            made_aperture m;
            make(m, c);
            std::vector<point3> points;
            // 144 points, x from -8 to 8.5 mm and z from 2 to 46 mm.
            for (int z = 0; z < 12; ++z)
                for (int x = 0; x < 12; ++x) points.push_back({-8e-3 + 1.5e-3 * x, 0.3e-3, 2e-3 + 4e-3 * z});
            m.st.worker_threads = threads;
            ASSERT_TRUE(m.h.call(m.st, {4001.0, double(m.handle), testing::field_points(points)})) << m.h.error;
            // got ends up as both results on one thread followed by both on four, which is why k
            // is compared with k + 2 below.
            got.push_back(m.h.results.at(0));
            got.push_back(m.h.results.at(1));
        }
        for (std::size_t k = 0; k < 2; ++k) {
            // The shapes must match first, because memcmp reads the same number of bytes from both
            // matrices.
            ASSERT_EQ(got[k].rows, got[k + 2].rows) << c.name;
            ASSERT_EQ(got[k].cols, got[k + 2].cols) << c.name;
            // Comparing bytes is stricter than ==: even 0.0 against -0.0 would count as a
            // difference between the thread counts.
            EXPECT_EQ(std::memcmp(got[k].data.data(), got[k + 2].data.data(), got[k].data.size() * sizeof(double)), 0)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace ekvara
