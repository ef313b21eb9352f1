// calc_scat_all (4007): the signal of every transmit-receive element pair, and the scaled
// accumulation its per-pair sums use.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "aperture/simulator.h"
#include "calc/add_scaled.h"
#include "scat_fixture.h"
#include "signal/signal.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

const double fs = 100e6;

std::vector<double> unit_row(int n, int one) {
    std::vector<double> w(n, 0.0);
    w[one] = 1.0;
    return w;
}

// Leaves only element `one` with weight 1 and removes every focusing delay, so that
// calc_hhp sees that element alone as calc_scat_all does.
void isolate_element(simulator& st, fake_host& h, int32_t handle, int n, int one) {
    ASSERT_TRUE(h.call(st, {1070.0, double(handle), arg::column({0.0}), arg::matrix(1, n, unit_row(n, one))}))
        << h.error;
    ASSERT_TRUE(h.call(st, {1061.0, double(handle), arg::column({0.0}), arg::matrix(1, n, std::vector<double>(n, 0.0))}))
        << h.error;
}

std::vector<point3> random_phantom(int m, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> x(-4e-3, 4e-3), y(-2e-3, 2e-3), z(15e-3, 40e-3);
    std::vector<point3> p(m);
    for (point3& q : p) q = {x(gen), y(gen), z(gen)};
    return p;
}

// Each pair (j, k) is the pulse-echo field of transmit element j alone and receive element k
// alone, summed over the scatterers with their amplitudes: checked against calc_hhp of the
// two apertures reduced to those elements. A transmit element with its own waveform has it
// convolved in. Also with frequency-independent attenuation, which takes the per-pair
// attenuated transmit side.
TEST(calc_scat_all, pairs_are_single_element_pulse_echo_fields) {
    for (bool att : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "attenuation " << att);
        simulator st;
        fake_host h;
        init_quiet(st, h);
        if (att) {
            ASSERT_TRUE(h.call(st, {5050.0, arg::str("att"), 150.0}));
            ASSERT_TRUE(h.call(st, {5050.0, arg::str("use_att"), 1.0}));
        }
        const int n_tx = 3, n_rx = 2;
        const int32_t tx = scat_array(st, h, n_tx);
        const int32_t rx = scat_array(st, h, n_rx, 3);
        ASSERT_TRUE(h.call(st, {1082.0, double(tx), arg::column({2.0}), arg{1.0, -0.5, 0.25}})) << h.error;
        const std::vector<point3> points = {{1e-3, 0.5e-3, 22e-3}, {-2e-3, 0.0, 31e-3}};
        const std::vector<double> amps = {1.3, -0.6};
        const int64_t bytes = st.bytes_in_use;
        ASSERT_TRUE(h.call(st, {4007.0, double(tx), double(rx), field_points(points), arg::column(amps), 1.0}))
            << h.error;
        EXPECT_EQ(st.bytes_in_use, bytes);
        const fake_host all = h;
        ASSERT_EQ(all.results.at(0).cols, std::size_t(n_tx * n_rx));

        for (int j = 0; j < n_tx; ++j) {
            for (int k = 0; k < n_rx; ++k) {
                SCOPED_TRACE(::testing::Message() << "pair " << j << ", " << k);
                isolate_element(st, h, tx, n_tx, j);
                isolate_element(st, h, rx, n_rx, k);
                ASSERT_TRUE(h.call(st, {4003.0, double(tx), double(rx), field_points(points)})) << h.error;
                field_column expected = result_column(h, 0, fs);
                const field_column second = result_column(h, 1, fs);
                for (std::size_t i = 0; i < expected.samples.size(); ++i)
                    expected.samples[i] = amps[0] * expected.samples[i] + amps[1] * second.samples[i];
                expect_same_samples(result_column(all, j * n_rx + k, fs), expected, 1e-9);
            }
        }
    }
}

// With one aperture on both sides the mirrored pairs come from one convolution from the second
// scatterer on; the result must be what two separate, identical apertures give, where every
// pair is convolved on its own, and symmetric in (j, k).
TEST(calc_scat_all, one_aperture_uses_reciprocity_correctly) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int n = 4;
    const int32_t a = scat_array(st, h, n);
    const int32_t b = scat_array(st, h, n);
    const std::vector<point3> points = random_phantom(12, 7);
    std::vector<double> amps(points.size());
    for (std::size_t i = 0; i < amps.size(); ++i) amps[i] = 1.0 - 0.15 * i;

    ASSERT_TRUE(h.call(st, {4007.0, double(a), double(b), field_points(points), arg::column(amps), 1.0})) << h.error;
    const fake_host separate = h;
    ASSERT_TRUE(h.call(st, {4007.0, double(a), double(a), field_points(points), arg::column(amps), 1.0})) << h.error;
    EXPECT_EQ(h.results[1](0, 0), separate.results.at(1)(0, 0));
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(::testing::Message() << "pair " << j << ", " << k);
            const field_column jk = result_column(h, j * n + k, fs);
            expect_same_samples(jk, result_column(separate, j * n + k, fs), 1e-9);
            expect_same_samples(jk, result_column(h, k * n + j, fs), 1e-9);
        }
    }
}

// Decimation keeps every d-th sample of the full-rate signals, on the grid of multiples of d
// of the global axis, and the start time counts in decimated samples.
TEST(calc_scat_all, decimation_keeps_every_dth_sample) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t tx = scat_array(st, h, 3);
    const int32_t rx = scat_array(st, h, 2, 3);
    const std::vector<point3> points = random_phantom(3, 11);
    const arg amps = arg::column({1.0, 0.5, -2.0});
    ASSERT_TRUE(h.call(st, {4007.0, double(tx), double(rx), field_points(points), amps, 1.0})) << h.error;
    const fake_host full = h;
    for (int d : {2, 3}) {
        SCOPED_TRACE(d);
        ASSERT_TRUE(h.call(st, {4007.0, double(tx), double(rx), field_points(points), amps, double(d)})) << h.error;
        const result_matrix& m = h.results[0];
        const int64_t s_min = static_cast<int64_t>(std::floor(h.results[1](0, 0) * fs / d + 0.5));
        EXPECT_DOUBLE_EQ(h.results[1](0, 0), double(s_min) * d / fs);
        for (std::size_t col = 0; col < m.cols; ++col) {
            const field_column f = result_column(full, col, fs);
            const double tol = 1e-12 * peak(f);
            for (std::size_t i = 0; i < m.rows; ++i) {
                const int64_t k = (s_min + int64_t(i)) * d - f.start;
                const double expected = (k >= 0 && k < int64_t(f.samples.size())) ? f.samples[k] : 0.0;
                ASSERT_NEAR(m(i, col), expected, tol) << "column " << col << " row " << i;
            }
        }
    }
}

// The element responses always use the normal timing: the accurate corner timing of the field
// commands does not apply.
TEST(calc_scat_all, ignores_accurate_timing) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t a = scat_array(st, h, 3);
    const arg points = field_points(random_phantom(4, 5));
    const arg amps = arg::column({1.0, 2.0, 3.0, 4.0});
    ASSERT_TRUE(h.call(st, {4007.0, double(a), double(a), points, amps, 1.0})) << h.error;
    const std::vector<double> normal = h.results[0].data;
    ASSERT_TRUE(h.call(st, {5050.0, arg::str("accurate_time_calc"), 1.0}));
    ASSERT_TRUE(h.call(st, {4007.0, double(a), double(a), points, amps, 1.0})) << h.error;
    EXPECT_EQ(h.results[0].data, normal);
}

// Rectangle matrix rows of command 1021 for flat 0.3 mm x 5 mm rectangles.
std::vector<double> rect_rows(const std::vector<std::pair<int, double>>& element_x) {
    const std::size_t m = element_x.size();
    std::vector<double> v(19 * m);
    for (std::size_t r = 0; r < m; ++r) {
        const double x = element_x[r].second, w = 0.3e-3, hgt = 5e-3;
        const double row[19] = {double(element_x[r].first), x - w / 2, -hgt / 2, 0, x - w / 2, hgt / 2, 0,
                                x + w / 2, hgt / 2, 0, x + w / 2, -hgt / 2, 0, 1.0, w, hgt, x, 0, 0};
        for (int c = 0; c < 19; ++c) v[r + c * m] = row[c];
    }
    return v;
}

// A physical element without rectangles contributes nothing: its pairs are zero columns that
// take no part in the common axis. With no scatterers nothing is formed at all.
TEST(calc_scat_all, empty_elements_and_empty_phantom) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const std::vector<double> rects = rect_rows({{1, -1e-3}, {3, 1e-3}});
    ASSERT_TRUE(h.call(st, {1021.0, arg::matrix(2, 19, rects),
                            arg::rows_of({{-1e-3, 0, 0}, {0, 0, 0}, {1e-3, 0, 0}}), arg{0.0, 0.0, 30e-3}}))
        << h.error;
    const double a = h.results[0](0, 0);
    ASSERT_TRUE(h.call(st, {4007.0, a, a, field_points({{0, 0, 25e-3}}), arg::column({1.0}), 1.0})) << h.error;
    ASSERT_EQ(h.results[0].cols, 9u);
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) {
            const field_column t = result_column(h, j * 3 + k, fs);
            if (j == 1 || k == 1)
                EXPECT_EQ(peak(t), 0.0) << j << ", " << k;
            else
                EXPECT_GT(peak(t), 0.0) << j << ", " << k;
        }
    }
    ASSERT_TRUE(h.call(st, {4007.0, a, a, arg::matrix(0, 3, {}), arg::empty(), 2.0})) << h.error;
    EXPECT_EQ(h.results[0].rows, 1u);
    EXPECT_EQ(h.results[0].cols, 9u);
    EXPECT_EQ(h.results[0].data, std::vector<double>(9, 0.0));
    EXPECT_EQ(h.results[1](0, 0), 0.0);
}

// acc += a * y on the decimated axis, growing the accumulator to either side as needed.
TEST(add_scaled, adds_at_positions_and_grows_to_cover_both) {
    struct row {
        int32_t y_start;
        int32_t expected_start;
        std::vector<double> expected;
    };
    // acc = {1, 2, 3} from 10 at fs 25 MHz; y = {1, 1} times 2.
    const std::vector<row> rows = {
        {10, 10, {3, 4, 3}},        // inside
        {11, 10, {1, 4, 5}},        // ends at acc's end
        {8, 8, {2, 2, 1, 2, 3}},    // before, with a gap
        {12, 10, {1, 2, 5, 2}},     // past the end
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.y_start);
        simulator st;
        signal_ptr acc = new_signal(st, 3, 10);
        acc->fs = 25e6;
        acc->data = {1, 2, 3};
        signal_ptr y = new_signal(st, 2, r.y_start);
        y->data = {1, 1};
        acc = add_scaled(st, std::move(acc), *y, 2.0);
        EXPECT_EQ(acc->start, r.expected_start);
        EXPECT_EQ(acc->fs, 25e6);
        EXPECT_EQ(std::vector<double>(acc->data.begin(), acc->data.begin() + acc->n), r.expected);
        EXPECT_EQ(st.bytes_in_use, acc->bytes + y->bytes);  // a replaced accumulator is released
    }
    // An absent accumulator starts as zeros over y, at y's sampling frequency.
    simulator st;
    signal_ptr y = new_signal(st, 2, -4);
    y->fs = 50e6;
    y->data = {1.5, -1};
    const signal_ptr acc = add_scaled(st, nullptr, *y, -2.0);
    EXPECT_EQ(acc->start, -4);
    EXPECT_EQ(acc->fs, 50e6);
    EXPECT_EQ(std::vector<double>(acc->data.begin(), acc->data.begin() + acc->n), (std::vector<double>{-3, 2}));
}

}  // namespace
}  // namespace ekvara::testing
