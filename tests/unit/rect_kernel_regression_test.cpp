// The rectangle kernel at ordinary field points (every path length of the 1/(2 pi R)
// spreading positive), to the last bit: a fingerprint of each whole result matrix, recorded
// before the near-aperture limits were added. Those limits only act where the path length
// would reach zero, so no result here may move. Normal timing only; the accurate timing's
// trapezoid was corrected at the same time and is tested on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "aperture/simulator.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_points;

// FNV-1a over the row count, the start time and every sample's bits.
uint64_t fingerprint(const fake_host& h) {
    uint64_t x = 1469598103934665603ull;
    auto mix = [&x](uint64_t v) {
        for (int b = 0; b < 8; ++b) {
            x ^= (v >> (8 * b)) & 0xff;
            x *= 1099511628211ull;
        }
    };
    auto bits = [](double d) {
        uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        return u;
    };
    const testing::result_matrix& m = h.results.at(0);
    mix(m.rows);
    mix(m.cols);
    mix(bits(h.results.at(1)(0, 0)));
    for (double v : m.data) mix(bits(v));
    return x;
}

// A two-cycle 3.5 MHz pulse with a Hann window, at 100 MHz.
arg pulse() {
    std::vector<double> p;
    const double f0 = 3.5e6, fs = 100e6;
    for (int k = 0; k <= static_cast<int>(2 / f0 * fs); ++k) {
        const double t = k / fs;
        p.push_back(std::sin(2 * M_PI * f0 * t) * (0.5 - 0.5 * std::cos(2 * M_PI * f0 * t / 2)));
    }
    return arg::matrix(1, p.size(), p);
}

struct kernel_case {
    const char* name;
    uint64_t expected;
};

struct rect_kernel_regression : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { testing::init_quiet(st, h); }

    void call(std::initializer_list<arg> args) { ASSERT_TRUE(h.call(st, args)) << h.error; }
    double handle() const { return h.results.at(0)(0, 0); }
    uint64_t run(std::initializer_list<arg> args) {
        EXPECT_TRUE(h.call(st, args)) << h.error;
        if (h.results.count(0) == 0) return 0;
        for (double v : h.results.at(0).data) EXPECT_TRUE(std::isfinite(v));
        return fingerprint(h);
    }
};

TEST_F(rect_kernel_regression, ordinary_points_give_the_recorded_results_to_the_last_bit) {
    std::vector<std::pair<std::string, uint64_t>> got;
    auto record = [&got](const char* name, uint64_t v) { got.emplace_back(name, v); };

    // A focused linear array: rectangles 0.2 x 1 mm, points from 3 mm deep on.
    call({1001.0, 16.0, 0.2e-3, 5e-3, 0.05e-3, 1.0, 5.0, {0.0, 0.0, 30e-3}});
    const double linear = handle();
    const arg near_and_far = field_points({{0, 0, 5e-3}, {0, 0, 30e-3}, {5e-3, 1e-3, 20e-3}, {-8e-3, 0, 3e-3},
                                           {1.7e-3, -2.2e-3, 2.5e-3}});
    record("linear calc_h", run({4001.0, linear, near_and_far}));
    call({1050.0, linear, pulse()});
    call({1051.0, linear, pulse()});
    record("linear calc_hp", run({4002.0, linear, near_and_far}));

    // Dynamic focusing, an apodization time line and rectangle delays; pulse-echo.
    call({1062.0, linear, 0.0, 0.1, 0.0});
    std::vector<double> weights;
    for (int i = 0; i < 16; ++i) weights.push_back(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / 16));
    call({1070.0, linear, 0.0, arg::matrix(1, 16, weights)});
    call({1081.0, linear, arg::column({1.0, 3.0, 7.0}), arg::matrix(3, 5, std::vector<double>(15, 7e-9))});
    record("linear calc_hhp", run({4003.0, linear, linear, near_and_far}));
    record("linear calc_scat",
           run({4005.0, linear, linear, field_points({{0, 0, 20e-3}, {3e-3, 0, 35e-3}, {-2e-3, 1e-3, 8e-3}}),
                arg::column({1.0, -0.5, 2.0})}));

    // A convex array focused in elevation (tilted, curved rectangles), soft baffle.
    call({1005.0, 8.0, 0.3e-3, 4e-3, 0.05e-3, 20e-3, 30e-3, 2.0, 4.0, {0.0, 0.0, 25e-3}});
    const double convex = handle();
    call({1066.0, convex, 1.0});
    record("convex soft calc_h",
           run({4001.0, convex, field_points({{0, 0, 25e-3}, {6e-3, -1e-3, 10e-3}, {0.5e-3, 0.3e-3, 2e-3}})}));

    // A concave bowl of 1 mm squares, with attenuation.
    call({1011.0, 10e-3, 50e-3, 1e-3});
    const double bowl = handle();
    const arg bowl_points = field_points({{0, 0, 50e-3}, {0, 0, 20e-3}, {3e-3, 0, 40e-3}, {2e-3, 1e-3, 4e-3}});
    record("bowl calc_h", run({4001.0, bowl, bowl_points}));
    call({5050.0, arg::str("use_att"), 1.0});
    call({5050.0, arg::str("att"), 50.0});
    record("bowl calc_hp attenuated", run({4002.0, bowl, bowl_points}));

    // Single rectangles seen from points between a third and three times their size away,
    // kept where the earliest arrival of the trapezoid, r - (w |x| + h |y|) / (2 r) in path
    // length, is at least two sample lengths: close, but with every path length positive.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    uint64_t sweep = 0;
    int kept = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const double w = (0.2 + 3 * u(gen)) * 1e-3, hh = (0.2 + 3 * u(gen)) * 1e-3;
        const double size = std::max(w, hh);
        const point3 P{(u(gen) - 0.5) * 2 * size, (u(gen) - 0.5) * 2 * size, (0.3 + 2.7 * u(gen)) * size};
        const double r = std::sqrt(P.x * P.x + P.y * P.y + P.z * P.z);
        if (r - (w * std::fabs(P.x) + hh * std::fabs(P.y)) / (2 * r) < 2 * st.c / st.fs) continue;
        ++kept;
        std::vector<physical_element> one;
        one.push_back(testing::element_of({testing::flat_rect({0, 0, 0}, w, hh)}, {0, 0, 0}));
        const int32_t rect = testing::make_field_aperture(st, std::move(one));
        sweep ^= run({4001.0, double(rect), field_points({P})}) * (trial + 1);
        call({1040.0, double(rect)});
    }
    EXPECT_GT(kept, 100);
    record("near single rectangles", sweep);

    const std::vector<kernel_case> expected = {
        {"linear calc_h", 0x685a33f33a161f65ull},
        {"linear calc_hp", 0xbab8b14c6f0291dull},
        {"linear calc_hhp", 0x6836cb32f6a3e977ull},
        {"linear calc_scat", 0x5c9443380de0b2f2ull},
        {"convex soft calc_h", 0xf3f3dc624040b9a3ull},
        {"bowl calc_h", 0x4013d4a57c7aec82ull},
        {"bowl calc_hp attenuated", 0xedf4e28d99225237ull},
        {"near single rectangles", 0x25ae22dc7366fe68ull},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, expected[k].name);
        EXPECT_EQ(got[k].second, expected[k].expected) << got[k].first << ": 0x" << std::hex << got[k].second;
    }
}

}  // namespace
}  // namespace ekvara
