// Frequency-dependent attenuation of a pulse spectrum: the loss in dB per metre and hertz, the
// size and causal sign of the dispersion, the length of the kept spectrum, and the identity at
// zero.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "calc/attenuation.h"
#include "signal/signal.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::fake_host;

struct attenuation : ::testing::Test {
    simulator st;
    fake_host h;
    signal_ptr pulse;
    void SetUp() override {
        testing::init_quiet(st, h);
        pulse = new_signal(st, 3, 0);
        pulse->data = {1.0, 0.5, -0.3};
    }
    std::complex<double> pair(const signal& s, int32_t k) const { return {s.data[2 * k], s.data[2 * k + 1]}; }
};

TEST_F(attenuation, without_frequency_dependence_the_spectrum_is_unchanged) {
    signal_ptr kept = signal_spectrum(st, *pulse, 16);
    const signal* original = kept.get();
    const int64_t before = st.bytes_in_use;
    signal_ptr A = attenuation_spectrum(st, *pulse, kept, 100, 10, 0);
    EXPECT_EQ(kept.get(), original);  // 12 samples needed, 16 held
    EXPECT_EQ(A->n, kept->n);
    EXPECT_EQ(A->start, kept->start);
    for (int32_t j = 0; j < A->n; ++j) EXPECT_EQ(A->data[j], kept->data[j]) << j;
    A.reset();
    EXPECT_EQ(st.bytes_in_use, before);
}

TEST_F(attenuation, the_kept_spectrum_grows_to_hold_the_attenuated_convolution) {
    struct row {
        double freq_att;
        int64_t start, n, extra;
        int32_t kept_n, expected_n;
    };
    const row rows[] = {
        {0.0, 100, 10, 0, 8, 16},   // 3 + 10 - 1 = 12 samples
        {0.0, 100, 10, 0, 16, 16},  // long enough: kept as it is
        {0.0, 100, 10, 6, 16, 32},  // 18 samples
        // The dispersion spreads the pulse with depth: 12 + 0.59 * 5e-5 * 1540 * 1000 = 57.4.
        {5e-5, 1000, 10, 0, 32, 64},
    };
    for (const row& r : rows) {
        st.freq_att = r.freq_att;
        signal_ptr kept = signal_spectrum(st, *pulse, r.kept_n);
        signal_ptr A = attenuation_spectrum(st, *pulse, kept, r.start, r.n, r.extra);
        EXPECT_EQ(kept->n, r.expected_n);
        EXPECT_EQ(A->n, r.expected_n);
        // A fresh spectrum of the same pulse at the new length.
        const signal_ptr fresh = signal_spectrum(st, *pulse, r.expected_n);
        EXPECT_EQ(kept->data, fresh->data);
    }
}

TEST_F(attenuation, loss_in_db_grows_linearly_with_frequency_about_the_centre) {
    st.freq_att = 0.5 * 100 / 1e6;  // 0.5 dB/(cm MHz)
    st.att_f0 = 3e6;
    signal_ptr kept = signal_spectrum(st, *pulse, 64);
    const int64_t start = 400, n = 50, extra = 10;  // short enough that no phase wraps
    const signal_ptr A = attenuation_spectrum(st, *pulse, kept, start, n, extra);
    ASSERT_EQ(A->n, kept->n);
    const double r = st.c * (start + (n + extra) / 2) / st.fs;  // the middle of the response, m
    const int32_t N = kept->n;
    // The zero-frequency and Nyquist terms both get the gain of zero frequency.
    for (int32_t j : {0, 1})
        EXPECT_NEAR(20 * std::log10(A->data[j] / kept->data[j]), st.freq_att * st.att_f0 * r, 1e-9);
    double previous_delay = 1e300;
    for (int32_t k = 1; k < N / 2; ++k) {
        const double f = k * st.fs / N;
        const std::complex<double> ratio = pair(*A, k) / pair(*kept, k);
        EXPECT_NEAR(20 * std::log10(std::abs(ratio)), -st.freq_att * (f - st.att_f0) * r, 1e-9) << k;
        // The dispersion that goes with a loss linear in frequency: a phase of
        // (2/pi) K beta r f (20 - ln(2 pi f)), K = ln(10)/20 and beta the loss in dB/(m Hz).
        const double K = std::log(10.0) / 20;
        const double phase = 2 / M_PI * K * st.freq_att * r * f * (20 - std::log(2 * M_PI * f));
        EXPECT_NEAR(std::arg(ratio), phase, 1e-9) << k;
        // Transform with the positive exponent: a positive phase is a delay. A loss rising
        // with frequency makes high frequencies travel faster, so the delay falls with f.
        const double delay = std::arg(ratio) / (2 * M_PI * f);
        EXPECT_LT(delay, previous_delay) << k;
        previous_delay = delay;
    }
}

}  // namespace
}  // namespace ekvara
