#include "signal/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/random_values.h"

namespace ekvara {
namespace {

// The packed spectrum by the defining sum X(k) = sum_j x_j exp(+2 pi i j k / N), in long double.
std::vector<double> naive_packed_spectrum(const std::vector<double>& x) {
    const std::size_t N = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    auto term = [&](std::size_t k, bool imaginary) {
        long double s = 0.0L;
        for (std::size_t j = 0; j < N; ++j) {
            const long double phase = 2.0L * pi * static_cast<long double>((j * k) % N) / N;
            s += x[j] * (imaginary ? std::sin(phase) : std::cos(phase));
        }
        return static_cast<double>(s);
    };
    std::vector<double> X(N);
    X[0] = term(0, false);
    X[1] = term(N / 2, false);
    for (std::size_t k = 1; k < N / 2; ++k) {
        X[2 * k] = term(k, false);
        X[2 * k + 1] = term(k, true);
    }
    return X;
}

// Lengths from the smallest (a single complex butterfly) past the 64-entry twiddle blocks in
// both the butterfly stages and the real split.
const std::size_t lengths[] = {4, 8, 16, 32, 128, 256, 512, 1024};

TEST(real_fft, forward_matches_the_defining_sum) {
    for (std::size_t N : lengths) {
        const std::vector<double> x = testing::random_values(N, static_cast<unsigned>(N));
        std::vector<double> X = x;
        real_fft_forward(X.data(), N);
        const std::vector<double> ref = naive_packed_spectrum(x);
        // Rounding of a length-N transform grows like log N; sqrt(N) bounds the size of a term.
        const double tol = 1e-15 * std::sqrt(static_cast<double>(N)) * std::log2(static_cast<double>(N));
        for (std::size_t i = 0; i < N; ++i) ASSERT_NEAR(X[i], ref[i], tol) << "N = " << N << ", sample " << i;
    }
}

TEST(real_fft, inverse_of_a_packed_spectrum_is_half_N_times_the_sequence) {
    for (std::size_t N : lengths) {
        const std::vector<double> x = testing::random_values(N, static_cast<unsigned>(3 * N + 1));
        std::vector<double> y = x;
        real_fft_forward(y.data(), N);
        real_fft_inverse(y.data(), N);
        const double half = static_cast<double>(N / 2);
        for (std::size_t i = 0; i < N; ++i)
            ASSERT_NEAR(y[i], half * x[i], 1e-13 * half * std::log2(static_cast<double>(N)))
                << "N = " << N << ", sample " << i;
    }
}

TEST(real_fft, inverse_matches_the_defining_sum_with_negative_exponent) {
    // Any packed array read as the spectrum of a real sequence: by Hermitian symmetry the
    // unnormalised inverse is X0/2 + (-1)^j X(N/2)/2 + sum_k Re(X(k) exp(-2 pi i j k/N)).
    const std::size_t N = 64;
    const std::vector<double> X = testing::random_values(N, 7);
    std::vector<double> y = X;
    real_fft_inverse(y.data(), N);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (std::size_t j = 0; j < N; ++j) {
        long double s = 0.5L * X[0] + 0.5L * ((j % 2) ? -X[1] : X[1]);
        for (std::size_t k = 1; k < N / 2; ++k) {
            const long double phase = 2.0L * pi * static_cast<long double>((j * k) % N) / N;
            s += X[2 * k] * std::cos(phase) + X[2 * k + 1] * std::sin(phase);
        }
        EXPECT_NEAR(y[j], static_cast<double>(s), 1e-13) << "sample " << j;
    }
}

}  // namespace
}  // namespace ekvara
