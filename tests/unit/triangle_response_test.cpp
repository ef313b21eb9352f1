// The triangle spatial impulse response against physics: the full angle above the interior,
// silence before the first arrival outside, sample means of the exact arc angle for every
// shape of sub-triangle (against an independent quadrature), two triangles summing to their
// rectangle, the on-axis response of a round piston, invariance under rotation, and the
// element sums' delays, weights and attenuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arc_reference.h"
#include "field_fixture.h"
#include "aperture/simulator.h"
#include "support/fake_host.h"
#include "triangle/subtriangle.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_column;
using testing::field_points;
using testing::polygon_2d;

using triangle = std::array<point3, 3>;

struct triangle_response : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override {
        testing::init_quiet(st, h);
        h.take();
    }

    // One physical element of the given triangles (xdc_triangles), centre and focus at the
    // origin: no focusing delay, unit apodization.
    int32_t triangles(const std::vector<triangle>& tris, const std::vector<double>& apods = {}) {
        std::vector<double> v;
        const std::size_t m = tris.size();
        v.assign(11 * m, 0.0);
        for (std::size_t r = 0; r < m; ++r) {
            v[r] = 1.0;
            for (std::size_t k = 0; k < 3; ++k) {
                v[r + (1 + 3 * k) * m] = tris[r][k].x;
                v[r + (2 + 3 * k) * m] = tris[r][k].y;
                v[r + (3 + 3 * k) * m] = tris[r][k].z;
            }
            v[r + 10 * m] = apods.empty() ? 1.0 : apods[r];
        }
        EXPECT_TRUE(h.call(st, {1023.0, arg::matrix(m, 11, v), arg::rows_of({{0, 0, 0}}), arg{0.0, 0.0, 0.0}}))
            << h.error;
        return static_cast<int32_t>(h.results.at(0)(0, 0));
    }
    field_column calc_h(int32_t handle, const point3& P) {
        return testing::run_field(st, h, {4001.0, double(handle), field_points({P})});
    }
    // The largest differences to the exact sample means, relative to the peak: at the samples
    // that hold a breakpoint (a corner, a tangent or the first arrival), where the crossing
    // angle rises like a square root and the integration's tolerance shows, and elsewhere.
    struct errors {
        double at_breakpoints = 0.0;
        double elsewhere = 0.0;
    };
    errors sample_errors(const field_column& got, const polygon_2d& poly, const std::vector<std::pair<int, int>>& edges,
                         const point3& P) {
        const std::vector<double> exact = testing::polygon_sample_means(
            poly, P, st.c, st.fs, got.start, static_cast<int64_t>(got.samples.size()), 1e-9);
        const std::vector<int64_t> breaks = testing::breakpoint_samples(poly, edges, P, st.c, st.fs);
        double peak = 0.0;
        for (double v : exact) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.0);
        errors e;
        for (std::size_t k = 0; k < exact.size(); ++k) {
            const double d = std::fabs(got.samples[k] - exact[k]) / peak;
            const int64_t index = got.start + static_cast<int64_t>(k);
            const bool at_break = std::find(breaks.begin(), breaks.end(), index) != breaks.end();
            double& worst = at_break ? e.at_breakpoints : e.elsewhere;
            worst = std::max(worst, d);
        }
        return e;
    }
};

constexpr double mm = 1e-3;

polygon_2d flat(const triangle& t) { return {{t[0].x, t[1].x, t[2].x}, {t[0].y, t[1].y, t[2].y}}; }

TEST_F(triangle_response, above_the_interior_the_whole_circle_is_heard) {
    const triangle t{{{-2 * mm, -1 * mm, 0}, {2 * mm, -1 * mm, 0}, {0, 2 * mm, 0}}};
    const point3 P{0.1 * mm, 0.2 * mm, 10 * mm};
    const field_column r = calc_h(triangles({t}), P);
    // The circle reaches the nearest edge, 3x + 2y = 4 mm, at 3.3 mm / sqrt(13) = 0.915 mm.
    const double t_arrival = P.z / st.c;
    const double d_edge = 3.3 * mm / std::sqrt(13.0);
    const double t_edge = std::sqrt(P.z * P.z + d_edge * d_edge) / st.c;
    // Two samples before the arrival: floor(h/c fs - 2) + 1.
    EXPECT_EQ(r.start, static_cast<int64_t>(std::floor(t_arrival * st.fs - 2)) + 1);
    int wholly_inside = 0;
    for (std::size_t k = 0; k < r.samples.size(); ++k) {
        const double lo = (static_cast<double>(r.start + k) - 0.5) / st.fs;
        const double hi = lo + 1 / st.fs;
        if (hi <= t_arrival) {
            EXPECT_EQ(r.samples[k], 0.0) << k;
        }
        if (lo >= t_arrival && hi <= t_edge) {
            EXPECT_NEAR(r.samples[k], st.c, 1e-9 * st.c) << k;
            ++wholly_inside;
        }
    }
    EXPECT_GE(wholly_inside, 2);
}

TEST_F(triangle_response, outside_nothing_before_the_first_arrival) {
    const triangle t{{{1 * mm, 1 * mm, 0}, {3 * mm, 1.5 * mm, 0}, {2 * mm, 3 * mm, 0}}};
    for (const point3& P : {point3{0, 0, 5 * mm}, point3{5 * mm, -1 * mm, 2 * mm}, point3{2 * mm, 0, 8 * mm}}) {
        const field_column r = calc_h(triangles({t}), P);
        // The first arrival is the earliest breakpoint: a corner, or a foot on an edge.
        const std::vector<int64_t> breaks =
            testing::breakpoint_samples(flat(t), {{0, 1}, {1, 2}, {2, 0}}, P, st.c, st.fs);
        const int64_t first = *std::min_element(breaks.begin(), breaks.end());
        ASSERT_LE(r.start, first - 1);
        double peak = 0.0;
        for (double v : r.samples) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.0);
        for (int64_t k = r.start; k < first; ++k) {
            EXPECT_NEAR(r.samples[static_cast<std::size_t>(k - r.start)], 0.0, 1e-9 * peak) << k;
        }
    }
}

// Every shape of sub-triangle against the exact sample means of the arc angle.
TEST_F(triangle_response, sample_means_of_the_exact_arc_angle) {
    struct row {
        const char* what;
        triangle t;
        point3 P;
    };
    const triangle base{{{-2 * mm, -1 * mm, 0}, {0.5 * mm, 2.5 * mm, 0}, {2 * mm, -1 * mm, 0}}};
    const row rows[] = {
        {"inside", base, {0.2 * mm, 0.1 * mm, 6 * mm}},
        {"outside beyond an edge", base, {0.0, -3 * mm, 5 * mm}},
        {"outside beyond a corner", base, {0.6 * mm, 5 * mm, 4 * mm}},
        // The ray from O to the facing corner runs along the y axis of the plane frame.
        {"outside straight across a corner", base, {0.5 * mm, 5 * mm, 4 * mm}},
        {"outside, foot off the far edge", base, {-6 * mm, 3 * mm, 3 * mm}},
        {"above a corner", base, {-2 * mm, -1 * mm, 5 * mm}},
        {"above the apex", base, {0.5 * mm, 2.5 * mm, 5 * mm}},
        {"above the last corner", base, {2 * mm, -1 * mm, 5 * mm}},
        {"above an edge", base, {0.0, -1 * mm, 5 * mm}},
        // O on the edge p0-p2, the edge p2-p1 perpendicular to O-p2: a sub-triangle of case 0.
        {"case 0", {{{-1 * mm, 0, 0}, {1 * mm, 2 * mm, 0}, {1 * mm, 0, 0}}}, {0.0, 0.0, 4 * mm}},
        {"far and oblique", base, {15 * mm, 10 * mm, 20 * mm}},
        {"in the plane", base, {0.0, -4 * mm, 0.0}},
    };
    errors worst;
    for (const row& r : rows) {
        const field_column got = calc_h(triangles({r.t}), r.P);
        const errors e = sample_errors(got, flat(r.t), {{0, 1}, {1, 2}, {2, 0}}, r.P);
        // Romberg accepts a correction below a thousandth of the integral: where the crossing
        // angle rises like a square root (at breakpoints) that is what remains.
        EXPECT_LT(e.elsewhere, 3e-5) << r.what;
        EXPECT_LT(e.at_breakpoints, 1e-3) << r.what;
        worst.elsewhere = std::max(worst.elsewhere, e.elsewhere);
        worst.at_breakpoints = std::max(worst.at_breakpoints, e.at_breakpoints);
        EXPECT_EQ(h.take(), "") << r.what;  // every integral converged, no acos argument strayed
    }
    std::printf("triangle sample means, largest error relative to the peak: %.1e at breakpoints, %.1e elsewhere\n",
                worst.at_breakpoints, worst.elsewhere);
}

TEST_F(triangle_response, two_triangles_of_a_converted_rectangle_sum_to_the_rectangle) {
    // A 3 mm x 2 mm rectangle (xdc_rectangles), converted by xdc_convert.
    const double w = 3 * mm, hh = 2 * mm;
    ASSERT_TRUE(h.call(st, {1021.0,
                            arg::rows_of({{1, -w / 2, -hh / 2, 0, -w / 2, hh / 2, 0, w / 2, hh / 2, 0, w / 2, -hh / 2, 0,
                                           1, w, hh, 0, 0, 0}}),
                            arg::rows_of({{0, 0, 0}}), arg{0.0, 0.0, 0.0}}))
        << h.error;
    const int32_t handle = static_cast<int32_t>(h.results.at(0)(0, 0));
    ASSERT_TRUE(h.call(st, {1030.0, double(handle)})) << h.error;
    const polygon_2d rect{{-w / 2, -w / 2, w / 2, w / 2}, {-hh / 2, hh / 2, hh / 2, -hh / 2}};
    errors worst;
    for (const point3& P : {point3{0, 0, 8 * mm}, point3{0.4 * mm, -0.3 * mm, 5 * mm}, point3{4 * mm, 2 * mm, 6 * mm},
                            point3{-1.5 * mm, 1 * mm, 3 * mm}}) {
        // The diagonal 0-2 bounds the two triangles: its foot is a breakpoint of each.
        const errors e = sample_errors(calc_h(handle, P), rect, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, P);
        EXPECT_LT(e.elsewhere, 1e-5) << P.x << " " << P.y << " " << P.z;
        EXPECT_LT(e.at_breakpoints, 1e-3) << P.x << " " << P.y << " " << P.z;
        worst.elsewhere = std::max(worst.elsewhere, e.elsewhere);
        worst.at_breakpoints = std::max(worst.at_breakpoints, e.at_breakpoints);
    }
    std::printf("converted rectangle, largest error relative to the peak: %.1e at breakpoints, %.1e elsewhere\n",
                worst.at_breakpoints, worst.elsewhere);
}

TEST_F(triangle_response, round_piston_of_triangles_on_axis) {
    // A fan of 720 triangles about the centre: on the axis the response is c from z/c until
    // the circle reaches the rim at sqrt(z^2 + a^2)/c, then 0. The polygon's rim lies within
    // a (1 - cos(pi/720)) = 0.05 um of the circle.
    const double a = 5 * mm;
    const int n = 720;
    std::vector<triangle> fan;
    for (int k = 0; k < n; ++k) {
        const double p0 = 2 * M_PI * k / n, p1 = 2 * M_PI * (k + 1) / n;
        fan.push_back({{{0, 0, 0}, {a * std::cos(p0), a * std::sin(p0), 0}, {a * std::cos(p1), a * std::sin(p1), 0}}});
    }
    const int32_t handle = triangles(fan);
    for (double z : {4 * mm, 20 * mm}) {
        const field_column r = calc_h(handle, {0, 0, z});
        const double t1 = z / st.c, t2 = std::sqrt(z * z + a * a) / st.c;
        for (std::size_t k = 0; k < r.samples.size(); ++k) {
            const double lo = (static_cast<double>(r.start + k) - 0.5) / st.fs, hi = lo + 1 / st.fs;
            const double overlap = std::max(0.0, std::min(hi, t2) - std::max(lo, t1));
            EXPECT_NEAR(r.samples[k], st.c * overlap * st.fs, 2e-3 * st.c) << z << " " << k;
        }
    }
}

TEST_F(triangle_response, tilted_triangle_hears_as_the_flat_one) {
    const triangle t{{{-2 * mm, -1 * mm, 0}, {0.5 * mm, 2.5 * mm, 0}, {2 * mm, -1 * mm, 0}}};
    // A rotation about three axes and a shift, applied to the triangle and the point alike.
    auto move = [](const point3& p) {
        const double a = 0.4, b = -0.7, g = 1.1;
        const point3 r1{p.x, std::cos(a) * p.y - std::sin(a) * p.z, std::sin(a) * p.y + std::cos(a) * p.z};
        const point3 r2{std::cos(b) * r1.x + std::sin(b) * r1.z, r1.y, -std::sin(b) * r1.x + std::cos(b) * r1.z};
        const point3 r3{std::cos(g) * r2.x - std::sin(g) * r2.y, std::sin(g) * r2.x + std::cos(g) * r2.y, r2.z};
        return point3{r3.x + 1 * mm, r3.y - 2 * mm, r3.z + 0.5 * mm};
    };
    for (const point3& P : {point3{0.2 * mm, 0.1 * mm, 6 * mm}, point3{-6 * mm, 3 * mm, 3 * mm}}) {
        const field_column flat_r = calc_h(triangles({t}), P);
        const field_column tilted = calc_h(triangles({triangle{move(t[0]), move(t[1]), move(t[2])}}), move(P));
        testing::expect_same_samples(tilted, flat_r, 1e-9, "tilted");
    }
}

TEST_F(triangle_response, delays_move_by_whole_samples_and_weights_scale) {
    const triangle t{{{-2 * mm, -1 * mm, 0}, {0.5 * mm, 2.5 * mm, 0}, {2 * mm, -1 * mm, 0}}};
    const point3 P{0.2 * mm, 0.1 * mm, 6 * mm};
    const int32_t handle = triangles({t}, {0.5});
    const field_column plain = calc_h(handle, P);
    // A focusing delay of 2.7 samples moves the response by 2 (xdc_focus_times).
    ASSERT_TRUE(h.call(st, {1061.0, double(handle), arg{0.0}, arg{2.7 / st.fs}})) << h.error;
    field_column moved = calc_h(handle, P);
    // The grid of the delayed response may begin a sample earlier; its samples are the same.
    moved.start -= 2;
    testing::expect_same_samples(moved, plain, 1e-12, "delayed");

    // Attenuation: each sample times 10^(-att r / 20) at the path length of its interval's end
    // (calc_h then returns it through a transform, in units of the integral: times 1/fs).
    ASSERT_TRUE(h.call(st, {1061.0, double(handle), arg{0.0}, arg{0.0}})) << h.error;
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("att"), 50.0})) << h.error;
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_att"), 1.0})) << h.error;
    const field_column att = calc_h(handle, P);
    ASSERT_EQ(att.start, plain.start);
    for (std::size_t k = 0; k < plain.samples.size(); ++k) {
        const double r = st.c * static_cast<double>(att.start + k + 1) / st.fs;
        EXPECT_NEAR(att.samples[k], plain.samples[k] * std::pow(10.0, -50.0 * r / 20) / st.fs, 1e-9 * st.c / st.fs) << k;
    }
}

TEST_F(triangle_response, physical_element_zero_counts_even_with_zero_weight) {
    const triangle t{{{-2 * mm, -1 * mm, 0}, {0.5 * mm, 2.5 * mm, 0}, {2 * mm, -1 * mm, 0}}};
    const point3 P{0.2 * mm, 0.1 * mm, 6 * mm};
    const int32_t handle = triangles({t});
    const field_column plain = calc_h(handle, P);
    ASSERT_TRUE(h.call(st, {1070.0, double(handle), arg{0.0}, arg{0.0}})) << h.error;
    const field_column silent = calc_h(handle, P);
    EXPECT_EQ(silent.start, plain.start);
    EXPECT_EQ(silent.samples.size(), plain.samples.size());
    for (double v : silent.samples) EXPECT_EQ(v, 0.0);
}

TEST_F(triangle_response, any_number_of_threads_gives_the_one_thread_result_and_text) {
    // A fan of 16 triangles about the origin, and points in the plane of two of its edges:
    // beside the fan some crossing angles vanish over whole intervals, whose integrals never
    // pass the strict acceptance and are reported.
    std::vector<triangle> fan;
    for (int k = 0; k < 16; ++k) {
        const double p0 = 2 * M_PI * k / 16, p1 = 2 * M_PI * (k + 1) / 16;
        fan.push_back({{{0, 0, 0}, {5 * mm * std::cos(p0), 5 * mm * std::sin(p0), 0},
                        {5 * mm * std::cos(p1), 5 * mm * std::sin(p1), 0}}});
    }
    const int32_t handle = triangles(fan);
    std::vector<point3> points;
    for (int k = 0; k < 200; ++k) points.push_back({(k % 50 - 24.5) * 0.4 * mm, 0.0, (10 + k / 50 * 6) * mm});
    std::vector<double> one;
    std::string one_text;
    for (int threads : {1, 3, 8}) {
        st.worker_threads = threads;
        h.take();
        ASSERT_TRUE(h.call(st, {4001.0, double(handle), field_points(points)})) << h.error;
        if (threads == 1) {
            one = h.results.at(0).data;
            one_text = h.take();
            EXPECT_NE(one_text.find("Not possible to find convergent integral for triangles \n"), std::string::npos);
        } else {
            EXPECT_EQ(h.results.at(0).data, one) << threads;
            EXPECT_EQ(h.take(), one_text) << threads;
        }
    }
}

// A corner 6.8e38 m away: its response would outlast any 32-bit sample index, yet in the plane
// frame the millimetre offsets of the other corners vanish against it, so that the sub-triangles
// at it look empty. The point lies 1e-12 m off the line of the near edge, where the 1.1 m
// sliver over it never converges (a report per sample, minutes of work). The response is
// refused with the index error before any integration: nothing is printed.
TEST_F(triangle_response, response_beyond_32_bit_sample_indices_is_refused_before_any_work) {
    const int32_t far = triangles({{point3{-1 * mm, 6.8056473384191546e38, 0}, point3{1 * mm, -1.113843264660459, 0},
                                    point3{1 * mm, 1 * mm, 0}}});
    EXPECT_FALSE(h.call(st, {4001.0, double(far), field_points({{1 * mm + 1e-12, 9 * mm, 17 * mm}})}));
    EXPECT_EQ(h.error, "Error: Time or sample index out of range in field calculation");
    EXPECT_EQ(h.take(), "");
}

// One sub-triangle on its own: the degenerate pairs, the constant whole-arc phase and the
// undifferenced last sample.
TEST(subtriangle, degenerate_pairs_whole_arc_and_last_sample) {
    sim_state st;
    st.c = 1540;
    st.fs = 100e6;
    // A corner at O, and two corners on one axis through O: one zero sample at
    // trunc(t_start fs), which for a negative start is not floor.
    const double t_start = -2.5 / st.fs;
    const point3 at_corner[3] = {{0, 0, 0}, {1 * mm, 0, 0}, {0, 1 * mm, 0}};
    const point3 on_axis[3] = {{1 * mm, 0, 0}, {2 * mm, 0, 0}, {0, 1 * mm, 0}};
    for (const point3* p : {at_corner, on_axis}) {
        const signal_ptr s = subtriangle_response(st, 5 * mm, p, 0, 1, t_start);
        EXPECT_EQ(s->n, 1);
        EXPECT_EQ(s->start, -2);
        EXPECT_EQ(s->data[0], 0.0);
    }

    // A right angle at O, h = 5 mm: c/4 from the arrival until the circle reaches the edge's
    // foot at 0.707 mm; the last sample holds the running integral, the sum of the others / fs.
    const point3 quarter[3] = {{1 * mm, 0, 0}, {0, 1 * mm, 0}, {0, 0, 0}};
    const double h = 5 * mm;
    const double t0 = h / st.c;
    const double t_foot = std::sqrt(h * h + 0.5 * mm * mm) / st.c;
    const double start = std::floor(t0 * st.fs - 2) / st.fs;
    const signal_ptr s = subtriangle_response(st, h, quarter, 0, 1, start);
    double sum = 0.0;
    int whole = 0;
    for (int32_t k = 0; k + 1 < s->n; ++k) {
        sum += s->data[k];
        const double lo = (s->start + k - 0.5) / st.fs, hi = lo + 1 / st.fs;
        if (lo >= t0 && hi <= t_foot) {
            EXPECT_NEAR(s->data[k], st.c / 4, 1e-9 * st.c) << k;
            ++whole;
        }
    }
    EXPECT_GE(whole, 2);
    EXPECT_NEAR(s->data[s->n - 1], sum / st.fs, 1e-12 * sum / st.fs);
}

}  // namespace
}  // namespace ekvara
