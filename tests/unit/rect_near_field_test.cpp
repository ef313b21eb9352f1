// Close to large rectangles: every sample finite and non-negative, the response near the
// exact one, and finer subdivisions converging to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exact_rect_response.h"
#include "field_fixture.h"
#include "aperture/simulator.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_column;
using testing::field_points;
using testing::flat_box;

struct rect_near_field : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { testing::init_quiet(st, h); }

    field_column calc(double code, int32_t handle, const point3& P) {
        return testing::run_field(st, h, {code, double(handle), field_points({P})});
    }
    // The exact interval means of a square of side `side` centred at the origin, over the
    // samples from the nearest point's arrival to the farthest corner's and one more.
    field_column exact_square(double side, const point3& P) const {
        const flat_box b{-side / 2, side / 2, -side / 2, side / 2};
        const double dx = std::fabs(P.x) + side / 2, dy = std::fabs(P.y) + side / 2;
        const double far = std::sqrt(dx * dx + dy * dy + P.z * P.z);
        field_column e;
        e.start = static_cast<int64_t>(std::floor(std::fabs(P.z) / st.c * st.fs));
        const int64_t end = static_cast<int64_t>(std::ceil(far / st.c * st.fs)) + 2;
        e.samples = testing::exact_rect_means(b, P.x, P.y, P.z, st.c, st.fs, e.start, end - e.start);
        return e;
    }
};

// Relative L2 distance of a column from the exact one, on the union of their supports.
double relative_l2(const field_column& got, const field_column& exact) {
    auto at = [](const field_column& c, int64_t k) {
        const int64_t j = k - c.start;
        return (j >= 0 && j < static_cast<int64_t>(c.samples.size())) ? c.samples[j] : 0.0;
    };
    const int64_t lo = std::min(got.start, exact.start);
    const int64_t hi = std::max(got.start + static_cast<int64_t>(got.samples.size()),
                                exact.start + static_cast<int64_t>(exact.samples.size()));
    double num = 0.0, den = 0.0;
    for (int64_t k = lo; k < hi; ++k) {
        const double d = at(got, k) - at(exact, k);
        num += d * d;
        den += at(exact, k) * at(exact, k);
    }
    return std::sqrt(num / den);
}

bool finite_and_non_negative(const std::vector<double>& v, bool check_sign = true) {
    for (double x : v)
        if (!std::isfinite(x) || (check_sign && x < 0)) return false;
    return true;
}

// A 2-cycle 3.5 MHz pulse at 100 MHz, Hann weighted.
arg test_pulse() {
    std::vector<double> p;
    for (int k = 0; k <= 57; ++k) {
        const double t = k / 100e6, f0 = 3.5e6;
        p.push_back(std::sin(2 * M_PI * f0 * t) * (0.5 - 0.5 * std::cos(M_PI * f0 * t)));
    }
    return arg::matrix(1, p.size(), p);
}

// One undivided square of side `side` centred at the origin, given as the user would give it.
arg square_row(double side) {
    const double s = side / 2;
    return arg::rows_of({{1, -s, -s, 0, -s, s, 0, s, s, 0, s, -s, 0, 1, side, side, 0, 0, 0}});
}

TEST_F(rect_near_field, large_undivided_rectangles_seen_from_close_give_finite_non_negative_responses) {
    // The two reported points: before, calc_h had negative and infinite samples there and
    // calc_hp was NaN in every sample.
    struct row {
        double side;
        point3 P;
        double max_error;  // relative L2 distance from the exact interval means
    };
    for (const row& r : {row{10e-3, {4e-3, 4e-3, 0.5e-3}, 0.6}, row{5e-3, {2e-3, 0, 1e-3}, 0.25}}) {
        ASSERT_TRUE(h.call(st, {1021.0, square_row(r.side), {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}})) << h.error;
        const int32_t handle = static_cast<int32_t>(h.results.at(0)(0, 0));
        const field_column hc = calc(4001.0, handle, r.P);
        EXPECT_TRUE(finite_and_non_negative(hc.samples));
        EXPECT_LT(relative_l2(hc, exact_square(r.side, r.P)), r.max_error);
        ASSERT_TRUE(h.call(st, {1050.0, double(handle), test_pulse()}));
        ASSERT_TRUE(h.call(st, {1051.0, double(handle), test_pulse()}));
        for (const field_column& c : {calc(4002.0, handle, r.P),
                                      testing::run_field(st, h, {4003.0, double(handle), double(handle), field_points({r.P})}),
                                      testing::run_field(st, h, {4005.0, double(handle), double(handle), field_points({r.P}),
                                                                 arg::column({1.0})})}) {
            EXPECT_FALSE(c.samples.empty());
            EXPECT_TRUE(finite_and_non_negative(c.samples, false));
        }
    }
}

TEST_F(rect_near_field, points_on_and_beside_the_edges_and_surface_of_a_large_rectangle) {
    // A 10 mm square in one piece; points on its surface, on its edges and corners, just
    // above and beside them, in its plane outside and behind it. Each with the plain rigid
    // baffle, a focusing delay off the sample grid, a negative delay of the rectangle itself,
    // the soft baffle and attenuation.
    const double side = 10e-3;
    const int32_t handle = testing::tiled_square(st, side, 1);
    aperture& ap = *st.apertures[handle];
    const point3 points[] = {{1e-3, 2e-3, 0},      {5e-3, 1e-3, 0},     {5e-3, 5e-3, 0},       {-5e-3, -2e-3, 1e-9},
                             {-3e-3, 4e-3, 1e-5},  {7e-3, 0, 0},        {2e-3, -3e-3, -0.5e-3}, {5.2e-3, 3e-3, 0.1e-3},
                             {4.9e-3, 0, 0.2e-3},  {0.3e-3, 0.1e-3, 0.5e-3}};
    for (const point3& P : points) {
        for (int setting = 0; setting < 5; ++setting) {
            ap.focus_line[0].delays[0] = setting == 1 ? 0.3737e-6 : 0.0;
            ap.physical[0].rects[0].delay = setting == 2 ? -1e-6 : 0.0;
            ap.soft_baffle = setting == 3;
            st.use_att = setting == 4;
            st.att = 40.0;
            const field_column c = calc(4001.0, handle, P);
            ASSERT_FALSE(c.samples.empty());
            // The soft baffle's obliquity z/r is negative behind the aperture; with attenuation
            // calc_h passes through the frequency domain, which leaves rounding-level noise.
            EXPECT_TRUE(finite_and_non_negative(c.samples, !(setting == 3 && P.z < 0) && setting != 4))
                << "P (" << P.x << ", " << P.y << ", " << P.z << ") setting " << setting;
        }
    }
    // The centre of the rectangle itself has no direction to it.
    EXPECT_FALSE(h.call(st, {4001.0, double(handle), field_points({{0, 0, 0}})}));
    EXPECT_EQ(h.error, "Error: Field point coincides with the centre of a rectangle");
}

TEST_F(rect_near_field, finer_subdivisions_converge_to_the_exact_response_close_to_the_surface) {
    struct row {
        double side;
        point3 P;
        double final_error;  // at 32 x 32
    };
    for (const row& r : {row{10e-3, {4e-3, 4e-3, 0.5e-3}, 0.06}, row{5e-3, {2e-3, 0, 1e-3}, 0.03},
                         row{10e-3, {1e-3, 2e-3, 0}, 0.11}, row{10e-3, {5e-3, 5e-3, 0}, 0.07},
                         row{10e-3, {5.2e-3, 3e-3, 0.1e-3}, 0.03}, row{10e-3, {7e-3, 0, 0}, 0.01}}) {
        const field_column exact = exact_square(r.side, r.P);
        std::vector<double> errors;
        for (int n : {1, 8, 16, 32}) {
            const int32_t handle = testing::tiled_square(st, r.side, n);
            const field_column c = calc(4001.0, handle, r.P);
            EXPECT_TRUE(finite_and_non_negative(c.samples));
            errors.push_back(relative_l2(c, exact));
            ASSERT_TRUE(h.call(st, {1040.0, double(handle)}));
        }
        const std::string where = "P (" + std::to_string(r.P.x) + ", " + std::to_string(r.P.y) + ", " + std::to_string(r.P.z) + ")";
        for (std::size_t k = 1; k < errors.size(); ++k) EXPECT_LE(errors[k], errors[k - 1]) << where << " step " << k;
        EXPECT_LT(errors.back(), r.final_error) << where;
    }
}

}  // namespace
}  // namespace ekvara
