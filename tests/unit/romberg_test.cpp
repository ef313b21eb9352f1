// The Romberg driver shared by triangles and line elements: the short-interval trapezoid, the
// exactness on a linear integrand, convergence on a smooth one, the evaluation order of each
// variant's first stage, and the report when no estimate converges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/sim_state.h"
#include "support/fake_host.h"
#include "triangle/romberg.h"

namespace ekvara {
namespace {

using testing::fake_host;

struct romberg : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override {
        testing::init_quiet(st, h);
        h.take();
    }
    double Ts() const { return 1 / st.fs; }
};

// Every evaluation of an integrand: its time and its mode.
struct recording {
    std::vector<std::pair<double, bool>> calls;
    double operator()(double t, bool rebuild) {
        calls.emplace_back(t, rebuild);
        return 3.0 + 2.0e8 * t;
    }
};

TEST_F(romberg, intervals_below_a_twentieth_of_a_sample_take_one_trapezoid) {
    // f(t) = t^2 is not linear, so the single trapezoid shows: d (a^2 + b^2) / 2.
    const double a = 1e-6;
    for (const auto& [fraction, refined] : {std::pair{0.04, false}, std::pair{0.05, true}}) {
        const double b = a + fraction * Ts();
        int evaluations = 0;
        auto square = [&](double t, bool) {
            ++evaluations;
            return t * t;
        };
        const romberg_result r = romberg_integral(st, romberg_variant::triangle, square, a, b);
        const double exact = (b * b * b - a * a * a) / 3;
        if (refined) {
            EXPECT_GT(evaluations, 2) << fraction;
            EXPECT_NEAR(r.value, exact, 1e-6 * exact) << fraction;
        } else {
            EXPECT_EQ(evaluations, 2) << fraction;
            EXPECT_EQ(r.value, 0.5 * (b - a) * (a * a + b * b)) << fraction;
        }
        EXPECT_TRUE(r.converged);
    }
    EXPECT_EQ(h.take(), "");
}

TEST_F(romberg, a_linear_integrand_is_accepted_at_the_first_extrapolation_and_exact) {
    const double a = 2e-6;
    const double b = a + 0.7 * Ts();
    const double exact = 3.0 * (b - a) + 1.0e8 * (b * b - a * a);
    for (romberg_variant v : {romberg_variant::triangle, romberg_variant::line}) {
        recording f;
        const romberg_result r = romberg_integral(st, v, f, a, b);
        // Stage 1 (two ends) and stage 2 (the midpoint): three evaluations, order 2.
        EXPECT_EQ(f.calls.size(), 3u);
        EXPECT_NEAR(r.value, exact, 1e-13 * exact);
        EXPECT_TRUE(r.converged);
    }
}

TEST_F(romberg, a_smooth_integrand_converges_to_its_integral) {
    // The crossing angle of an edge behaves like acos of a slowly varying argument.
    const double a = 5e-6;
    const double b = a + Ts();
    auto angle = [&](double t, bool) { return std::acos(0.2 + 0.5 * (t - a) / (b - a)); };
    const romberg_result r = romberg_integral(st, romberg_variant::triangle, angle, a, b);
    // Accepted when the last correction is below a thousandth of the value; the error itself is
    // far smaller. The antiderivative of acos(u) is u acos(u) - sqrt(1 - u^2), u from 0.2 to 0.7.
    auto F = [](double u) { return u * std::acos(u) - std::sqrt(1 - u * u); };
    const double exact = (F(0.7) - F(0.2)) * (b - a) / 0.5;
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.value, exact, 1e-4 * exact);
}

TEST_F(romberg, first_stage_order_of_each_variant) {
    const double a = 1e-6;
    const double b = a + 0.5 * Ts();
    const double mid = (a + b) / 2;
    using calls = std::vector<std::pair<double, bool>>;
    struct row {
        romberg_variant v;
        bool discontinuity;
        calls first;  // the evaluations before the first midpoint of stage 2
    };
    const row rows[] = {
        {romberg_variant::triangle, false, {{a, false}, {b, false}}},
        {romberg_variant::triangle, true, {{a, false}, {b, false}}},
        {romberg_variant::line, false, {{b, false}, {a, false}}},
        {romberg_variant::line, true, {{mid, true}, {b, false}, {a, false}, {mid, true}}},
    };
    for (const row& r : rows) {
        recording f;
        romberg_integral(st, r.v, f, a, b, r.discontinuity);
        ASSERT_EQ(f.calls.size(), r.first.size() + 1);
        EXPECT_EQ(calls(f.calls.begin(), f.calls.end() - 1), r.first);
        EXPECT_EQ(f.calls.back(), std::make_pair(mid, false));
    }
    // The short interval: the line variant evaluates the midpoint first, then a in normal
    // mode and b in the caller's mode.
    const double b_short = a + 0.01 * Ts();
    const double mid_short = (a + b_short) / 2;
    recording f;
    romberg_integral(st, romberg_variant::line, f, a, b_short, true);
    EXPECT_EQ(f.calls, (calls{{mid_short, true}, {a, false}, {b_short, true}}));
}

TEST_F(romberg, zero_integrand_line_accepts_triangle_reports_and_returns_zero) {
    const double a = 0.0;
    const double b = 1e-8;
    int evaluations = 0;
    auto zero = [&](double, bool) {
        ++evaluations;
        return 0.0;
    };
    romberg_result r = romberg_integral(st, romberg_variant::line, zero, a, b);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(h.take(), "");

    // 0 < 0 fails: every order runs to stage 15, 8 x (2 + 2^14 - 1) evaluations.
    evaluations = 0;
    r = romberg_integral(st, romberg_variant::triangle, zero, a, b);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(evaluations, 8 * (2 + 16384 - 1));
    char accuracy[64];
    std::snprintf(accuracy, sizeof accuracy, "Accuracy is %e \n", std::fabs(0.0) / std::fabs(0.0));
    EXPECT_EQ(h.take(), std::string("Not possible to find convergent integral for triangles \n"
                                    "Returning after 16 iterations \n"
                                    "Times are 0.000000e+00 to 1.000000e-08 \n"
                                    "Time difference 1.000000e-08 corresponding to 1.000000e+08 \n"
                                    "Step length in integration is 1.220703e-12, corresponding to fs= 8.192000e+11 Hz \n"
                                    "Sum is 0.000000e+00 \n") +
                            accuracy + "Polynomial order 9 \n");
}

TEST_F(romberg, line_variant_reports_with_its_own_first_line) {
    // Romberg's step table forgives any bounded integrand by order 9; what never passes the
    // test is a value that is not a number (every comparison with NaN is false).
    auto undefined = [](double, bool) { return std::nan(""); };
    const romberg_result r = romberg_integral(st, romberg_variant::line, undefined, 0.0, 1e-8);
    EXPECT_FALSE(r.converged);
    EXPECT_TRUE(std::isnan(r.value));
    const std::string report = h.take();
    EXPECT_EQ(report.rfind("Not possible to find convergent integral \nReturning after 16 iterations \n", 0), 0u);
    EXPECT_NE(report.find("Polynomial order 9 \n"), std::string::npos);
}

TEST(polint_test, extrapolates_a_cubic_to_zero_within_single_precision) {
    sim_state st;
    const double xa[] = {1.0, 0.25, 0.0625, 0.015625};
    double ya[4];
    for (int i = 0; i < 4; ++i) ya[i] = 2.0 + 3.0 * xa[i] - 5.0 * xa[i] * xa[i] + xa[i] * xa[i] * xa[i];
    const polint_result p = polint(st, xa, ya, 4, 0.0);
    EXPECT_NEAR(p.y, 2.0, 1e-6);
    EXPECT_LT(std::fabs(p.dy), 0.01);
}

}  // namespace
}  // namespace ekvara
