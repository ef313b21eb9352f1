// The rectangle spatial impulse response against physics: the on-axis impulse, the area
// identity in the far field, the exact on-axis response of a square piston, the obliquity of
// the soft baffle, and the corner arrival times of the accurate timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "aperture/simulator.h"
#include "calc/trapezoid.h"
#include "field_fixture.h"
#include "signal/signal.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_column;
using testing::field_points;

struct rect_response : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { testing::init_quiet(st, h); }

    int32_t single_rect(const rect_element& r) {
        std::vector<physical_element> one;
        one.push_back(testing::element_of({r}, r.center));
        return testing::make_field_aperture(st, std::move(one));
    }
    field_column calc_h(int32_t handle, const point3& P) {
        return testing::run_field(st, h, {4001.0, double(handle), field_points({P})});
    }
};

// The unit-area trapezoid, evaluated from its definition (rise, plateau 1/b, fall).
double trapezoid_value(double t, double a, double b, double t1) {
    const double t2 = t1 + a, t3 = t1 + b, t4 = t1 + a + b;
    if (t < t1 || t >= t4) return 0.0;
    if (t < t2) return (t - t1) / a / b;
    if (t < t3) return 1.0 / b;
    return (t4 - t) / a / b;
}

// The running integral F of a trapezoid at the grid times (lo + j) Ts, as the running sum of
// the interval means that `add_means` adds, with unit weight, into a zero signal from lo on.
template <typename adder>
std::vector<double> integral_from_means(double Ts, int32_t lo, adder add_means) {
    signal out;
    out.start = lo;
    out.n = 80;
    out.data.assign(80, 0.0);
    add_means(out);
    std::vector<double> F(out.data.size());
    double sum = 0.0;
    for (std::size_t j = 0; j < F.size(); ++j) F[j] = sum += out.data[j] * Ts;
    return F;
}

TEST_F(rect_response, interval_means_integrate_to_the_trapezoid) {
    const double Ts = 1 / st.fs;
    struct row {
        double a, b, t1;  // in samples
    };
    const row rows[] = {{0.0, 0.0, 100.3}, {0.0, 2.5, 40.7}, {1.5, 1.5, 10.2}, {0.7, 3.2, 7.0},
                        {2.0, 4.0, -12.4}, {0.2, 0.3, 55.95}};
    for (const row& r : rows) {
        const double a = r.a * Ts, b = r.b * Ts, t1 = r.t1 * Ts;
        const int32_t first = static_cast<int32_t>(std::floor(r.t1));
        const int32_t lo = first - 5;
        const std::vector<double> F = integral_from_means(Ts, lo, [&](signal& out) {
            add_trapezoid_means(st, a, b, t1, t1 + a, t1 + b, t1 + a + b, Ts, 1.0, out);
        });
        for (std::size_t j = 0; j < F.size(); ++j) {
            const double t = (lo + static_cast<double>(j)) * Ts;
            double expected;
            if (a == 0.0 && b == 0.0) {
                expected = t < t1 ? 0.0 : 1.0;
            } else {
                // Midpoint rule on a fine grid from the trapezoid's start to t or its end.
                const int steps = 20000;
                const double span = std::min(t, t1 + a + b) - t1;
                expected = 0.0;
                if (span > 0)
                    for (int k = 0; k < steps; ++k) {
                        const double tk = t1 + (k + 0.5) * span / steps;
                        const double v = a == 0.0 ? (tk < t1 + b ? 1.0 / b : 0.0) : trapezoid_value(tk, a, b, t1);
                        expected += v * span / steps;
                    }
            }
            EXPECT_NEAR(F[j], expected, 1e-3) << "a=" << r.a << " b=" << r.b << " j=" << j;
            // Nothing before the sample at or before t1; all of the area within two samples
            // past t4 (one more for the rounding of the break-time difference).
            if (lo + static_cast<int32_t>(j) < first) {
                EXPECT_EQ(F[j], 0.0);
            }
            if (lo + static_cast<double>(j) >= std::ceil(r.t1 + r.a + r.b) + 2) {
                EXPECT_NEAR(F[j], 1.0, 1e-12);
            }
        }
    }
}

// A batch of trapezoids, whose set-up runs several at a time and whose samples are formed
// four at a time, adds exactly what the trapezoids added one by one do: batches of 1 to 11
// (tails shorter than a vector), ramps of zero length, negative, zero and non-finite weights,
// and trapezoids that overlap one another and the signal's edges.
TEST_F(rect_response, batch_of_trapezoids_adds_what_each_alone_adds) {
    const double Ts = 1 / st.fs;
    struct row {
        double a, b, t1, weight;  // times in samples
    };
    const row rows[] = {{0.7, 3.2, 7.0, 1.0},    {0.0, 0.0, 9.3, 2.0},       {0.0, 2.5, 8.7, -0.5},
                        {1.5, 1.5, 10.2, 0.0},   {0.2, 0.3, 11.95, 3.0},     {2.0, 4.0, -1.4, 1.0},
                        {0.4, 9.0, 14.1, 1e-300}, {0.1, 0.1, 5.0, -7.0},     {3.0, 3.5, 12.6, 0.25},
                        {0.0, 1.0, 20.5, 1.5},   {1.1, 2.2, 6.6, INFINITY}};
    for (std::size_t count = 1; count <= std::size(rows); ++count) {
        signal batch, alone;
        for (signal* s : {&batch, &alone}) {
            s->start = 0;
            s->n = 30;
            s->data.assign(30, 0.0);
        }
        trapezoid_columns z;
        z.resize(count);
        std::vector<double> weights;
        for (std::size_t k = 0; k < count; ++k) {
            const row& r = rows[k];
            const double a = r.a * Ts, b = r.b * Ts, t1 = r.t1 * Ts;
            z.a[k] = a;
            z.b[k] = b;
            z.t1[k] = t1;
            z.t2[k] = t1 + a;
            z.t3[k] = t1 + b;
            z.t4[k] = t1 + a + b;
            weights.push_back(r.weight);
            add_trapezoid_means(st, a, b, t1, t1 + a, t1 + b, t1 + a + b, Ts, r.weight, alone);
        }
        add_trapezoid_means(st, z, weights.data(), Ts, batch);
        for (std::size_t j = 0; j < 30; ++j) {
            // Bit for bit, NaN included.
            EXPECT_EQ(std::memcmp(&batch.data[j], &alone.data[j], sizeof(double)), 0)
                << "count " << count << " sample " << j << ": " << batch.data[j] << " vs " << alone.data[j];
        }
    }
}

// The trapezoid with a rise and a fall of their own lengths, from its definition.
double corner_trapezoid_value(double t, double t1, double t2, double t3, double t4) {
    const double H = 2 / ((t4 - t1) + (t3 - t2));
    if (t < t1 || t >= t4) return 0.0;
    if (t < t2) return H * (t - t1) / (t2 - t1);
    if (t < t3) return H;
    return H * (t4 - t) / (t4 - t3);
}

TEST_F(rect_response, corner_interval_means_integrate_to_the_uneven_trapezoid) {
    const double Ts = 1 / st.fs;
    struct row {
        double t1, t2, t3, t4;  // in samples
    };
    const row rows[] = {{10.2, 11.0, 14.5, 19.9}, {3.3, 8.1, 8.6, 9.0}, {-4.7, -4.7, 2.2, 6.0}, {20.5, 23.25, 25.0, 25.0},
                        {7.1, 7.4, 7.4, 7.6},     {50.0, 50.0, 50.0, 50.0}, {0.05, 0.95, 1.05, 1.2}};
    for (const row& r : rows) {
        const int32_t first = static_cast<int32_t>(std::floor(r.t1));
        const int32_t lo = first - 5;
        const std::vector<double> F = integral_from_means(Ts, lo, [&](signal& out) {
            add_corner_trapezoid_means(st, r.t1 * Ts, r.t2 * Ts, r.t3 * Ts, r.t4 * Ts, Ts, 1.0, out);
        });
        for (std::size_t j = 0; j < F.size(); ++j) {
            const double t = (lo + static_cast<double>(j)) * Ts;
            double expected = t < r.t1 * Ts ? 0.0 : 1.0;
            if (r.t4 > r.t1 && t > r.t1 * Ts) {
                const int steps = 20000;
                const double span = std::min(t, r.t4 * Ts) - r.t1 * Ts;
                expected = 0.0;
                for (int k = 0; k < steps; ++k)
                    expected += corner_trapezoid_value(r.t1 * Ts + (k + 0.5) * span / steps, r.t1 * Ts, r.t2 * Ts,
                                                       r.t3 * Ts, r.t4 * Ts) * span / steps;
            }
            EXPECT_NEAR(F[j], expected, 1e-4) << "row t1=" << r.t1 << " j=" << j;
            if (lo + static_cast<int32_t>(j) < first) {
                EXPECT_EQ(F[j], 0.0);
            }
            if (lo + static_cast<double>(j) >= std::ceil(r.t4) + 2) {
                EXPECT_NEAR(F[j], 1.0, 1e-12);
            }
        }
    }
}

TEST_F(rect_response, accurate_timing_stays_within_the_trapezoid_height_and_keeps_the_area) {
    // Points from which the four corners of a 2 x 2 mm square arrive unevenly; the first
    // used to put 19 times the trapezoid's height into one sample.
    const double side = 2e-3, area = side * side;
    const rect_element r = testing::flat_rect({0, 0, 0}, side, side);
    const int32_t handle = single_rect(r);
    st.accurate_time_calc = 1;
    for (const point3 P : {point3{3e-3, 2e-3, 1.5e-3}, point3{1.2e-3, -3e-3, 0.8e-3}, point3{-0.4e-3, 0.9e-3, 2e-3},
                           point3{6e-3, 0.5e-3, 4e-3}}) {
        std::vector<double> s;
        for (const point3& q : r.corners) s.push_back(distance(q, P) / st.c);
        std::sort(s.begin(), s.end());
        const double height = 2 / ((s[3] - s[0]) + (s[2] - s[1]));
        const field_column c = calc_h(handle, P);
        double total = 0.0;
        for (std::size_t j = 0; j < c.samples.size(); ++j) {
            // Undo the spreading, taken at the end of the interval after the sample's own.
            const double R = 2 * M_PI * st.c * static_cast<double>(c.start + static_cast<int64_t>(j) + 1) / st.fs;
            const double mean = c.samples[j] * R;  // area times the trapezoid's interval mean
            EXPECT_GE(mean, 0.0);
            EXPECT_LE(mean, height * area * (1 + 1e-9)) << "P (" << P.x << ", " << P.y << ", " << P.z << ") j=" << j;
            total += mean / st.fs;
        }
        EXPECT_NEAR(total, area, 1e-12 * area);
    }
}

TEST_F(rect_response, on_axis_a_rectangle_gives_one_sample_of_its_area_over_two_pi_r) {
    const rect_element r = testing::flat_rect({0, 0, 0}, 0.4e-3, 0.3e-3);
    const int32_t handle = single_rect(r);
    const int64_t before = st.bytes_in_use;
    for (double z : {0.01, 0.04, 0.0731}) {
        const field_column c = calc_h(handle, {0, 0, z});
        const double t_arr = z / st.c;
        const int64_t k = static_cast<int64_t>(std::ceil(t_arr * st.fs));  // first grid time at or after it
        int nonzero = 0;
        for (std::size_t j = 0; j < c.samples.size(); ++j) {
            if (c.samples[j] == 0.0) continue;
            ++nonzero;
            EXPECT_EQ(c.start + static_cast<int64_t>(j), k);
            const double weight = 0.4e-3 * 0.3e-3;
            // The spreading is taken one sample after the sample's grid time.
            EXPECT_NEAR(c.samples[j], weight * st.fs / (2 * M_PI * st.c * (k + 1) / st.fs), 1e-9 * c.samples[j]);
            // That is the physical weight fs / (2 pi r) up to 1.5 sample lengths of path.
            EXPECT_NEAR(c.samples[j], weight * st.fs / (2 * M_PI * z), 2 * st.c / st.fs / z * c.samples[j]);
        }
        EXPECT_EQ(nonzero, 1) << "z=" << z;
    }
    EXPECT_EQ(st.bytes_in_use, before);
}

TEST_F(rect_response, time_integral_in_the_far_field_is_area_over_two_pi_r) {
    const rect_element r = testing::flat_rect({1e-3, -0.5e-3, 0}, 1e-3, 2e-3);
    const int32_t handle = single_rect(r);
    for (const point3 P : {point3{5e-3, 3e-3, 100e-3}, point3{-20e-3, 0, 60e-3}, point3{0, 15e-3, 40e-3},
                           point3{30e-3, -30e-3, 30e-3}}) {
        const field_column c = calc_h(handle, P);
        const double dist = distance(P, r.center);
        EXPECT_NEAR(c.sum() / st.fs, 1e-3 * 2e-3 / (2 * M_PI * dist), 3e-3 * 1e-3 * 2e-3 / (2 * M_PI * dist))
            << P.x << " " << P.y << " " << P.z;
    }
}

TEST_F(rect_response, random_sweep_keeps_the_area_and_stays_inside_the_element_signal) {
    // Rectangles and points placed at random put break times everywhere relative to the
    // sample grid, including where rounding reaches the element signal's last sample.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        const double w = (0.05 + 0.5 * u(gen)) * 1e-3, hh = (0.05 + 2 * u(gen)) * 1e-3;
        const rect_element r = testing::flat_rect({(u(gen) - 0.5) * 1e-2, (u(gen) - 0.5) * 1e-2, 0}, w, hh);
        const int32_t handle = single_rect(r);
        const point3 P{(u(gen) - 0.5) * 4e-2, (u(gen) - 0.5) * 4e-2, (20 + 80 * u(gen)) * 1e-3};
        const field_column c = calc_h(handle, P);
        const double expected = w * hh / (2 * M_PI * distance(P, r.center));
        ASSERT_NEAR(c.sum() / st.fs, expected, 5e-3 * expected) << "trial " << trial;
        ASSERT_TRUE(h.call(st, {1040.0, double(handle)})) << h.error;
    }
}

// On the axis of a baffled square piston of half side L at depth z, the spatial impulse
// response is c times the fraction of the circle of radius rho = sqrt((ct)^2 - z^2) that lies
// on the piston: c for rho < L, c (1 - 4 acos(L/rho)/pi) for L < rho < L sqrt 2, else 0.
double square_piston_on_axis(double t, double c, double L, double z) {
    const double ct = c * t;
    if (ct <= z) return 0.0;
    const double rho = std::sqrt(ct * ct - z * z);
    if (rho <= L) return c;
    if (rho >= L * std::sqrt(2.0)) return 0.0;
    return c * (1 - 4 * std::acos(L / rho) / M_PI);
}

TEST_F(rect_response, finer_tilings_of_a_square_approach_the_exact_piston_response) {
    const double side = 6e-3, z = 20e-3, L = side / 2;
    double previous_error = 1e300;
    for (int n : {2, 4, 8, 16, 32}) {
        const int32_t handle = testing::tiled_square(st, side, n);
        const field_column col = calc_h(handle, {0, 0, z});
        double max_error = 0.0;
        for (std::size_t j = 0; j < col.samples.size(); ++j) {
            // Sample k is the mean over the interval that ends at its grid time.
            const double t_end = static_cast<double>(col.start + static_cast<int64_t>(j)) / st.fs;
            const int steps = 400;
            double mean = 0.0;
            for (int s = 0; s < steps; ++s)
                mean += square_piston_on_axis(t_end - (s + 0.5) / (steps * st.fs), st.c, L, z) / steps;
            max_error = std::max(max_error, std::fabs(col.samples[j] - mean) / st.c);
        }
        EXPECT_LT(max_error, previous_error) << "n=" << n;
        previous_error = max_error;
        ASSERT_TRUE(h.call(st, {1040.0, double(handle)})) << h.error;
    }
    EXPECT_LT(previous_error, 0.02);
}

TEST_F(rect_response, soft_baffle_scales_by_the_obliquity_z_over_r) {
    const rect_element r = testing::flat_rect({0, 0, 0}, 0.5e-3, 0.5e-3);
    const int32_t handle = single_rect(r);
    for (const point3 P : {point3{10e-3, 5e-3, 30e-3}, point3{0, 0, 25e-3}, point3{-40e-3, 0, 20e-3}}) {
        const double rigid = calc_h(handle, P).sum();
        st.apertures[handle]->soft_baffle = 1;
        const double soft = calc_h(handle, P).sum();
        st.apertures[handle]->soft_baffle = 0;
        EXPECT_NEAR(soft / rigid, P.z / distance(P, r.center), 2e-3);
    }
}

TEST_F(rect_response, accurate_timing_spans_the_sorted_corner_arrival_times_with_the_focus_delay) {
    // A rectangle tilted in the x-z plane (slope 0.8 along its width).
    rect_element r = testing::flat_rect({0, 0, 0}, 2e-3, 1e-3);
    const double slope = 0.8;
    r.corners[0].z = r.corners[1].z = -slope * 1e-3;
    r.corners[2].z = r.corners[3].z = slope * 1e-3;
    r.tan_xz = slope;
    const int32_t handle = single_rect(r);
    const double delay = 0.5e-6;
    st.apertures[handle]->focus_line[0].delays[0] = delay;
    st.accurate_time_calc = 1;
    const point3 P{6e-3, 2e-3, 15e-3};
    const field_column c = calc_h(handle, P);

    std::vector<double> s;
    for (const point3& q : r.corners) s.push_back(distance(q, P) / st.c + delay);
    std::sort(s.begin(), s.end());
    int64_t first = -1, last = -1;
    for (std::size_t j = 0; j < c.samples.size(); ++j)
        if (c.samples[j] != 0.0) {
            if (first < 0) first = c.start + static_cast<int64_t>(j);
            last = c.start + static_cast<int64_t>(j);
        }
    // Nonzero exactly on the sample intervals that overlap (s0, s3).
    EXPECT_EQ(first, static_cast<int64_t>(std::floor(s[0] * st.fs)) + 1);
    EXPECT_EQ(last, static_cast<int64_t>(std::ceil(s[3] * st.fs)));
    const double dist = distance(P, r.center);
    const double area = 2e-3 * 1e-3;
    // The spreading is taken at t - delay, the path from the rectangle.
    EXPECT_NEAR(c.sum() / st.fs, area / (2 * M_PI * dist), 1e-2 * area / (2 * M_PI * dist));
}

TEST_F(rect_response, a_rectangle_seen_at_an_angle_with_equal_spreads_gives_a_triangle) {
    // Equal arrival-time spreads across width and height: a rising and a falling ramp of
    // duration a each, centred on the arrival time.
    const rect_element r = testing::flat_rect({0, 0, 0}, 1e-3, 1e-3);
    const int32_t handle = single_rect(r);
    const point3 P{20e-3, 20e-3, 20e-3};
    const field_column c = calc_h(handle, P);
    const double dist = distance(P, r.center);
    const double a = 1e-3 * (20e-3 / dist) / st.c;  // width * dir_x / c
    const double t_arr = dist / st.c;
    int64_t first = -1, last = -1;
    double peak_time = 0.0, peak = 0.0;
    for (std::size_t j = 0; j < c.samples.size(); ++j) {
        if (c.samples[j] == 0.0) continue;
        const int64_t k = c.start + static_cast<int64_t>(j);
        if (first < 0) first = k;
        last = k;
        if (c.samples[j] > peak) peak = c.samples[j], peak_time = (k - 0.5) / st.fs;
    }
    EXPECT_EQ(first, static_cast<int64_t>(std::floor((t_arr - a) * st.fs)) + 1);
    EXPECT_EQ(last, static_cast<int64_t>(std::ceil((t_arr + a) * st.fs)));
    EXPECT_NEAR(peak_time, t_arr, 1.0 / st.fs);
}

}  // namespace
}  // namespace ekvara
