// Shared set-up of the scattering tests: small linear arrays with a short pulse, scatterer
// matrices, and comparison of result columns on the global sample axis.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "aperture/point3.h"
#include "gateway/sim_state.h"
#include "support/fake_host.h"

namespace ekvara::testing {

// A linear array of n elements 0.3 mm x 5 mm at pitch 0.35 mm, ny rectangles in elevation,
// focused at 30 mm, with a two-cycle 5 MHz impulse response and a one-cycle excitation.
inline int32_t scat_array(sim_state& st, fake_host& h, int n, int ny = 2) {
    EXPECT_TRUE(h.call(st, {1001.0, double(n), 0.3e-3, 5e-3, 0.05e-3, 1.0, double(ny),
                            arg{0.0, 0.0, 30e-3}}))
        << h.error;
    const int32_t handle = static_cast<int32_t>(h.results[0](0, 0));
    std::vector<double> impulse(40);
    for (int j = 0; j < 40; ++j)
        impulse[j] = std::sin(2 * M_PI * 5e6 * j / 100e6) * (0.5 - 0.5 * std::cos(2 * M_PI * j / 40));
    std::vector<double> excitation(20);
    for (int j = 0; j < 20; ++j) excitation[j] = std::sin(2 * M_PI * 5e6 * j / 100e6);
    EXPECT_TRUE(h.call(st, {1050.0, double(handle), arg::matrix(1, impulse.size(), impulse)})) << h.error;
    EXPECT_TRUE(h.call(st, {1051.0, double(handle), arg::matrix(1, excitation.size(), excitation)})) << h.error;
    return handle;
}

// M x 3 points, column-major.
inline arg points_arg(const std::vector<point3>& p) {
    std::vector<double> v(3 * p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        v[i] = p[i].x;
        v[i + p.size()] = p[i].y;
        v[i + 2 * p.size()] = p[i].z;
    }
    return arg::matrix(p.size(), 3, v);
}

// A result column on the global sample axis: first sample index and samples.
struct trace {
    int64_t start = 0;
    std::vector<double> samples;
};

// Column `col` of result 0 with result 1 as the time of row 0, at sampling frequency fs.
inline trace column_trace(const fake_host& h, std::size_t col, double fs) {
    const result_matrix& m = h.results.at(0);
    trace t;
    t.start = static_cast<int64_t>(std::floor(h.results.at(1)(0, 0) * fs + 0.5));
    t.samples.assign(m.data.begin() + col * m.rows, m.data.begin() + (col + 1) * m.rows);
    return t;
}

inline double peak(const trace& t) {
    double p = 0.0;
    for (double v : t.samples) p = std::max(p, std::fabs(v));
    return p;
}

// Every sample of a and b agrees within rel * (the larger peak), samples outside a trace
// counting as 0.
inline void expect_traces_near(const trace& a, const trace& b, double rel) {
    const double tol = rel * std::max(peak(a), peak(b));
    ASSERT_GT(tol, 0.0);
    const int64_t lo = std::min(a.start, b.start);
    const int64_t hi = std::max(a.start + int64_t(a.samples.size()), b.start + int64_t(b.samples.size()));
    auto at = [](const trace& t, int64_t i) {
        const int64_t k = i - t.start;
        return (k >= 0 && k < int64_t(t.samples.size())) ? t.samples[k] : 0.0;
    };
    int bad = 0;
    for (int64_t i = lo; i < hi && bad < 5; ++i) {
        if (std::fabs(at(a, i) - at(b, i)) > tol) {
            ADD_FAILURE() << "sample " << i << ": " << at(a, i) << " vs " << at(b, i);
            ++bad;
        }
    }
}

}  // namespace ekvara::testing
