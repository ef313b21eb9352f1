// Reading back what a transducer constructor built, through xdc_get kind 1 as a script would:
// one column per rectangle, rectangles of all physical elements in element order.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aperture/aperture.h"
#include "base/point3.h"
#include "support/fake_host.h"

namespace ekvara::testing {

struct rect_table {
    result_matrix m;

    std::size_t count() const { return m.cols; }
    int element(std::size_t k) const { return static_cast<int>(m(0, k)); }
    int index(std::size_t k) const { return static_cast<int>(m(1, k)); }
    double width(std::size_t k) const { return m(2, k); }
    double height(std::size_t k) const { return m(3, k); }
    double apodization(std::size_t k) const { return m(4, k); }
    double tan_xz(std::size_t k) const { return m(5, k); }
    double tan_yz(std::size_t k) const { return m(6, k); }
    point3 center(std::size_t k) const { return point3{m(7, k), m(8, k), m(9, k)}; }
    point3 corner(std::size_t k, int c) const {
        return point3{m(10 + 3 * c, k), m(11 + 3 * c, k), m(12 + 3 * c, k)};
    }
    double delay(std::size_t k) const { return m(22, k); }
    point3 element_center(std::size_t k) const { return point3{m(23, k), m(24, k), m(25, k)}; }
};

// An element matrix from rows of equal length, as one writes them.
inline arg element_matrix(const std::vector<std::vector<double>>& rows) {
    const std::size_t m = rows.size(), n = m ? rows[0].size() : 0;
    std::vector<double> v(m * n);
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = 0; c < n; ++c) v[r + c * m] = rows[r][c];
    return arg::matrix(m, n, v);
}

// Runs a constructor call that must succeed and returns the new handle.
inline double build(simulator& st, fake_host& h, const std::vector<arg>& args) {
    EXPECT_TRUE(h.call(st, args)) << h.error;
    return h.results.count(0) ? h.results[0](0, 0) : -1.0;
}

// The rectangle table of aperture `handle`.
inline rect_table rects_of(simulator& st, fake_host& h, double handle) {
    EXPECT_TRUE(h.call(st, {1101.0, handle, 1.0})) << h.error;
    return rect_table{h.results[0]};
}

// Frees aperture `handle` (xdc_free).
inline void free_aperture_handle(simulator& st, fake_host& h, double handle) {
    EXPECT_TRUE(h.call(st, {1040.0, handle})) << h.error;
}

// A quiet simulator and the accounting it started with, for the constructor suites.
struct constructor_test : ::testing::Test {
    simulator st;
    fake_host h;
    int64_t bytes_at_start = 0;
    void SetUp() override {
        init_quiet(st, h);
        bytes_at_start = st.bytes_in_use;
    }
    const aperture& ap(double handle) const { return *st.apertures[static_cast<std::size_t>(handle)]; }
};

// The refusal of a constructor whose elements come out undefined for finite arguments.
inline std::string undefined_geometry(const std::string& command) {
    return "Error: Transducer geometry is undefined for these parameters: the element corners of " + command +
           " are not finite; a radius must not be below the half width or height it bends, and every "
           "coordinate must stay within +-1.8e308 m";
}

// A constructor call that must fail with `text`.
struct refusal {
    std::vector<arg> args;
    std::string text;
};

// Each call fails with its own text, registers nothing, leaves the accounting where it began
// and prints nothing.
inline void expect_refusals(constructor_test& t, const std::vector<refusal>& cases) {
    for (const refusal& c : cases) {
        EXPECT_FALSE(t.h.call(t.st, c.args));
        EXPECT_EQ(t.h.error, c.text) << "code " << c.args[0].values[0];
        EXPECT_TRUE(t.st.apertures.empty());
        EXPECT_EQ(t.st.bytes_in_use, t.bytes_at_start);
    }
    EXPECT_EQ(t.h.take(), "");
}

// With the debug option on, each call (that must succeed) prints its constructor's name first.
inline void expect_debug_names(constructor_test& t,
                               const std::vector<std::pair<std::vector<arg>, std::string>>& calls) {
    t.st.debug = 1;
    for (const auto& c : calls) {
        t.h.take();
        build(t.st, t.h, c.first);
        const std::string expected = "Ekvara debug message: Defining new transducer. Calling " + c.second + " \n";
        EXPECT_EQ(t.h.take().rfind(expected, 0), 0u);
    }
}

}  // namespace ekvara::testing
