// Radix-2 transform of a real sequence: the N real samples are read as N/2 complex values
// z_j = x_2j + i x_2j+1, transformed by an iterative decimation-in-time complex FFT (bit-reversal
// reordering, then butterflies), and the even and odd halves are separated afterwards:
//   X(k) = E(k) + W^k O(k),  E(k) = (Z(k) + conj Z(M-k))/2,  O(k) = (Z(k) - conj Z(M-k))/(2i),
// with M = N/2 and W = exp(+2 pi i / N). The inverse undoes the separation and runs the complex
// transform with the negative exponent, unnormalised, which leaves M = N/2 times the sequence.
#include "signal/real_fft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ekvara {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// Twiddle factors are made in blocks on the stack: no allocation per call, no shared table.
constexpr std::size_t twiddle_block = 64;

// w[t] = exp(i theta (j0 + t)) for t < count. Each block starts from an exactly computed value
// and continues by rotation, w <- w + w (cos theta - 1, sin theta), with cos theta - 1 written
// as -2 sin^2(theta/2) so that the small increment keeps its precision instead of cancelling
// against 1. Restarting every block bounds the drift of the recurrence to a few ulps.
void fill_twiddles(double* wr, double* wi, double theta, std::size_t j0, std::size_t count) {
    const double h = std::sin(0.5 * theta);
    const double step_r = -2.0 * h * h;
    const double step_i = std::sin(theta);
    const double angle = theta * static_cast<double>(j0);
    double cr = std::cos(angle);
    double ci = std::sin(angle);
    for (std::size_t t = 0; t < count; ++t) {
        wr[t] = cr;
        wi[t] = ci;
        const double next_r = cr + (cr * step_r - ci * step_i);
        ci = ci + (ci * step_r + cr * step_i);
        cr = next_r;
    }
}

// Puts the m complex values (interleaved re, im) into bit-reversed order of their index.
void bit_reverse(double* z, std::size_t m) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (i < j) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
        std::size_t bit = m >> 1;
        while (bit != 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

// Unnormalised complex transform of m values in place, Z(k) = sum_j z_j exp(sign 2 pi i j k/m).
// Each stage pairs values half apart within spans of 2 half; the twiddles of a block are shared
// by every span of the stage, so the inner loop runs over contiguous memory.
void complex_transform(double* z, std::size_t m, double sign) {
    bit_reverse(z, m);
    double wr[twiddle_block];
    double wi[twiddle_block];
    for (std::size_t half = 1; half < m; half *= 2) {
        const std::size_t span = 2 * half;
        const double theta = sign * (two_pi / static_cast<double>(span));
        for (std::size_t j0 = 0; j0 < half; j0 += twiddle_block) {
            const std::size_t count = std::min(twiddle_block, half - j0);
            fill_twiddles(wr, wi, theta, j0, count);
            for (std::size_t g = 0; g < m; g += span) {
                double* lo = z + 2 * (g + j0);
                double* hi = lo + 2 * half;
                for (std::size_t t = 0; t < count; ++t) {
                    const double hr = hi[2 * t];
                    const double hm = hi[2 * t + 1];
                    const double tr = wr[t] * hr - wi[t] * hm;
                    const double ti = wr[t] * hm + wi[t] * hr;
                    hi[2 * t] = lo[2 * t] - tr;
                    hi[2 * t + 1] = lo[2 * t + 1] - ti;
                    lo[2 * t] = lo[2 * t] + tr;
                    lo[2 * t + 1] = lo[2 * t + 1] + ti;
                }
            }
        }
    }
}

}  // namespace

void real_fft_forward(double* x, std::size_t N) {
    const std::size_t m = N / 2;
    complex_transform(x, m, +1.0);

    // Zero frequency and N/2: the sum and the alternating sum of the samples, both real.
    const double z0r = x[0];
    const double z0i = x[1];
    x[0] = z0r + z0i;
    x[1] = z0r - z0i;

    // Terms k and m - k come from the same two complex values; k = m/2 is its own partner and
    // its term equals Z(m/2) unchanged (W^(m/2) = i), so it is left in place.
    const double theta = two_pi / static_cast<double>(N);
    double wr[twiddle_block];
    double wi[twiddle_block];
    for (std::size_t k0 = 1; k0 < m / 2; k0 += twiddle_block) {
        const std::size_t count = std::min(twiddle_block, m / 2 - k0);
        fill_twiddles(wr, wi, theta, k0, count);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t k = k0 + t;
            double* a = x + 2 * k;
            double* b = x + 2 * (m - k);
            const double er = 0.5 * (a[0] + b[0]);
            const double ei = 0.5 * (a[1] - b[1]);
            const double odd_r = 0.5 * (a[1] + b[1]);
            const double odd_i = 0.5 * (b[0] - a[0]);
            const double wor = wr[t] * odd_r - wi[t] * odd_i;
            const double woi = wr[t] * odd_i + wi[t] * odd_r;
            a[0] = er + wor;
            a[1] = ei + woi;
            b[0] = er - wor;
            b[1] = woi - ei;
        }
    }
}

void real_fft_inverse(double* x, std::size_t N) {
    const std::size_t m = N / 2;

    const double x0 = x[0];
    const double xm = x[1];
    x[0] = 0.5 * (x0 + xm);
    x[1] = 0.5 * (x0 - xm);

    const double theta = two_pi / static_cast<double>(N);
    double wr[twiddle_block];
    double wi[twiddle_block];
    for (std::size_t k0 = 1; k0 < m / 2; k0 += twiddle_block) {
        const std::size_t count = std::min(twiddle_block, m / 2 - k0);
        fill_twiddles(wr, wi, theta, k0, count);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t k = k0 + t;
            double* a = x + 2 * k;
            double* b = x + 2 * (m - k);
            const double er = 0.5 * (a[0] + b[0]);
            const double ei = 0.5 * (a[1] - b[1]);
            const double dr = 0.5 * (a[0] - b[0]);
            const double di = 0.5 * (a[1] + b[1]);
            // O(k) = conj(W^k) (X(k) - conj X(m-k)) / 2
            const double odd_r = wr[t] * dr + wi[t] * di;
            const double odd_i = wr[t] * di - wi[t] * dr;
            a[0] = er - odd_i;
            a[1] = ei + odd_r;
            b[0] = er + odd_i;
            b[1] = odd_r - ei;
        }
    }

    complex_transform(x, m, -1.0);
}

}  // namespace ekvara
