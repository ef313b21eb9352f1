// Set-up shared by the field-calculation tests: apertures of chosen rectangles, point
// matrices, and result columns read back onto the global sample axis.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/aperture_table.h"
#include "aperture_fixture.h"
#include "signal/signal.h"
#include "support/fake_host.h"

namespace ekvara::testing {

// One physical element of the given rectangles, its centre at `center`.
inline physical_element element_of(std::vector<rect_element> rects, point3 center) {
    physical_element e;
    e.rects = std::move(rects);
    e.center = center;
    return e;
}

// Registers an aperture of the given physical elements with unit impulse response and
// excitation, one static focus entry of zero delays and unit apodization, both at time 0.
inline int32_t make_field_aperture(simulator& st, std::vector<physical_element> elements) {
    auto ap = std::make_unique<aperture>();
    ap->name = "Field test aperture";
    ap->created = test_created;
    ap->impulse = new_signal(st, 1, 0);
    ap->impulse->data[0] = 1.0;
    ap->excitation = new_signal(st, 1, 0);
    ap->excitation->data[0] = 1.0;
    ap->has_rect = 1;
    const std::size_t n = elements.size();
    ap->physical = std::move(elements);
    focus_entry f;
    f.delays.assign(n, 0.0);
    insert_focus_entry(*ap, std::move(f));
    insert_apodization_entry(*ap, apodization_entry{0.0, std::vector<double>(n, 1.0)});
    return register_aperture(st, std::move(ap));
}

// A square of side `side` centred at (0, 0, 0) in z = 0, tiled by n x n equal rectangles,
// as one physical element.
inline int32_t tiled_square(simulator& st, double side, int n) {
    std::vector<rect_element> rects;
    const double d = side / n;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            rects.push_back(flat_rect({-side / 2 + (i + 0.5) * d, -side / 2 + (k + 0.5) * d, 0.0}, d, d));
    std::vector<physical_element> one;
    one.push_back(element_of(std::move(rects), {0.0, 0.0, 0.0}));
    return make_field_aperture(st, std::move(one));
}

// M x 3 points, column-major.
inline arg field_points(const std::vector<point3>& p) {
    std::vector<double> v(3 * p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        v[i] = p[i].x;
        v[i + p.size()] = p[i].y;
        v[i + 2 * p.size()] = p[i].z;
    }
    return arg::matrix(p.size(), 3, v);
}

// A result column on the global sample axis: the index of row 0 and the samples.
struct field_column {
    int64_t start = 0;
    std::vector<double> samples;

    double sum() const {
        double s = 0.0;
        for (double v : samples) s += v;
        return s;
    }
};

inline field_column result_column(const fake_host& h, std::size_t col, double fs) {
    const result_matrix& m = h.results.at(0);
    field_column c;
    c.start = static_cast<int64_t>(std::floor(h.results.at(1)(0, 0) * fs + 0.5));
    c.samples.assign(m.data.begin() + static_cast<std::ptrdiff_t>(col * m.rows),
                     m.data.begin() + static_cast<std::ptrdiff_t>((col + 1) * m.rows));
    return c;
}

// Runs a calculation command and returns column `col` of its result.
inline field_column run_field(simulator& st, fake_host& h, std::vector<arg> args, std::size_t col = 0) {
    EXPECT_TRUE(h.call(st, args)) << h.error;
    if (h.results.count(0) == 0) return {};
    return result_column(h, col, st.fs);
}

// Every sample of `got` within tol * (the peak of `expected`) of `expected`, compared on the
// global sample axis; samples outside either column count as zero.
inline void expect_same_samples(const field_column& got, const field_column& expected, double tol,
                                const char* what = "") {
    const int64_t lo = std::min(got.start, expected.start);
    const int64_t hi = std::max(got.start + static_cast<int64_t>(got.samples.size()),
                                expected.start + static_cast<int64_t>(expected.samples.size()));
    auto at = [](const field_column& c, int64_t k) {
        const int64_t j = k - c.start;
        return (j >= 0 && j < static_cast<int64_t>(c.samples.size())) ? c.samples[j] : 0.0;
    };
    double scale = 0.0;
    for (int64_t k = lo; k < hi; ++k) scale = std::max(scale, std::fabs(at(expected, k)));
    ASSERT_GT(scale, 0.0) << what;
    for (int64_t k = lo; k < hi; ++k) ASSERT_NEAR(at(got, k), at(expected, k), tol * scale) << what << " k=" << k;
}

// The plain linear convolution of two sample runs.
inline std::vector<double> direct_convolution(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<double> y(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) y[i + j] += a[i] * b[j];
    return y;
}

}  // namespace ekvara::testing
