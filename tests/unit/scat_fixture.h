// Shared set-up of the scattering tests: small linear arrays with a short pulse, and
// comparison of result columns on the global sample axis (points and columns as the field
// tests read them).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "aperture/simulator.h"
#include "field_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {

// A linear array of n elements 0.3 mm x 5 mm at pitch 0.35 mm, ny rectangles in elevation,
// focused at 30 mm, with a two-cycle 5 MHz impulse response and a one-cycle excitation.
inline int32_t scat_array(simulator& st, fake_host& h, int n, int ny = 2) {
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

inline double peak(const field_column& t) {
    double p = 0.0;
    for (double v : t.samples) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace ekvara::testing
