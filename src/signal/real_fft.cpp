// Radix-2 transform of a real sequence: the N real samples are read as N/2 complex values
// z_j = x_2j + i x_2j+1, transformed by an iterative decimation-in-time complex FFT (bit-reversal
// reordering, then butterflies), and the even and odd halves are separated afterwards:
//   X(k) = E(k) + W^k O(k),  E(k) = (Z(k) + conj Z(M-k))/2,  O(k) = (Z(k) - conj Z(M-k))/(2i),
// with M = N/2 and W = exp(+2 pi i / N). The inverse undoes the separation and runs the complex
// transform with the negative exponent, unnormalised, which leaves M = N/2 times the sequence.
#include "signal/real_fft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ekvara {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// Twiddle factors are made in blocks on the stack: no allocation per call.
constexpr std::size_t twiddle_block = 64;

// The rotation by theta = 2 pi / 2^s in the form that keeps its precision: cos theta - 1 is
// written as -2 sin^2(theta/2), so the small increment never cancels against 1.
struct rotation {
    double cos_minus_1;
    double sin;
};

// The rotations of every power-of-two span, computed once and never changed afterwards (the
// initialisation of a function-local static is safe under concurrent first calls).
const rotation& span_rotation(unsigned log2_span) {
    static const auto table = [] {
        std::array<rotation, 64> t{};
        for (unsigned s = 0; s < t.size(); ++s) {
            const double theta = std::ldexp(two_pi, -static_cast<int>(s));
            const double h = std::sin(0.5 * theta);
            t[s] = {-2.0 * h * h, std::sin(theta)};
        }
        return t;
    }();
    return table[log2_span];
}

// w <- w exp(i theta) for a rotation r of theta.
inline void rotate(double& wr, double& wi, const rotation& r) {
    const double next_r = wr + (wr * r.cos_minus_1 - wi * r.sin);
    wi = wi + (wi * r.cos_minus_1 + wr * r.sin);
    wr = next_r;
}

// w[t] = exp(sign i theta (j0 + t)) for t < count, theta = 2 pi / 2^log2_span, log2_span >= 2.
// The block starts from exactly computed values; the first four follow by single rotations and
// every later one from the one four places back by a rotation of 4 theta. Four independent
// chains keep the arithmetic pipelined and each chain short, so the drift stays at a few ulps.
void fill_twiddles(double* wr, double* wi, unsigned log2_span, double sign, std::size_t j0, std::size_t count) {
    const rotation& r1 = span_rotation(log2_span);
    const rotation& r4 = span_rotation(log2_span - 2);
    double cr = 1.0;
    double ci = 0.0;
    if (j0 != 0) {
        const double angle = std::ldexp(two_pi * static_cast<double>(j0), -static_cast<int>(log2_span));
        cr = std::cos(angle);
        ci = std::sin(angle);
    }
    const std::size_t lead = std::min<std::size_t>(4, count);
    for (std::size_t t = 0; t < lead; ++t) {
        wr[t] = cr;
        wi[t] = ci;
        rotate(cr, ci, r1);
    }
    for (std::size_t t = 4; t < count; ++t) {
        double xr = wr[t - 4];
        double xi = wi[t - 4];
        rotate(xr, xi, r4);
        wr[t] = xr;
        wi[t] = xi;
    }
    if (sign < 0.0)
        for (std::size_t t = 0; t < count; ++t) wi[t] = -wi[t];
}

// The exponent of a power of two.
unsigned log2_of(std::size_t n) {
    unsigned s = 0;
    while ((std::size_t{1} << s) < n) ++s;
    return s;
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

// The first two stages have the twiddles 1 and sign i only, exactly: spans of four values are
// transformed in one pass without multiplications.
void first_two_stages(double* z, std::size_t m, double sign) {
    if (m == 2) {
        const double ar = z[0], ai = z[1], br = z[2], bi = z[3];
        z[0] = ar + br;
        z[1] = ai + bi;
        z[2] = ar - br;
        z[3] = ai - bi;
        return;
    }
    for (std::size_t g = 0; g < m; g += 4) {
        double* q = z + 2 * g;
        // span 2: values 0 and 1, values 2 and 3
        const double s0r = q[0] + q[2], s0i = q[1] + q[3];
        const double d0r = q[0] - q[2], d0i = q[1] - q[3];
        const double s1r = q[4] + q[6], s1i = q[5] + q[7];
        const double d1r = q[4] - q[6], d1i = q[5] - q[7];
        // span 4: twiddle 1 for the sums, sign i for the differences
        const double tr = -sign * d1i;
        const double ti = sign * d1r;
        q[0] = s0r + s1r;
        q[1] = s0i + s1i;
        q[4] = s0r - s1r;
        q[5] = s0i - s1i;
        q[2] = d0r + tr;
        q[3] = d0i + ti;
        q[6] = d0r - tr;
        q[7] = d0i - ti;
    }
}

// Unnormalised complex transform of m values in place, Z(k) = sum_j z_j exp(sign 2 pi i j k/m).
// Each stage pairs values half apart within spans of 2 half; the twiddles of a block are shared
// by every span of the stage, so the inner loop runs over contiguous memory.
void complex_transform(double* z, std::size_t m, double sign) {
    bit_reverse(z, m);
    first_two_stages(z, m, sign);
    double wr[twiddle_block];
    double wi[twiddle_block];
    unsigned log2_span = 3;
    for (std::size_t half = 4; half < m; half *= 2, ++log2_span) {
        const std::size_t span = 2 * half;
        for (std::size_t j0 = 0; j0 < half; j0 += twiddle_block) {
            const std::size_t count = std::min(twiddle_block, half - j0);
            fill_twiddles(wr, wi, log2_span, sign, j0, count);
            for (std::size_t g = 0; g < m; g += span) {
                // The two halves of a span never overlap.
                double* __restrict lo = z + 2 * (g + j0);
                double* __restrict hi = lo + 2 * half;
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

// The split between the complex transform of length m = N/2 and the real spectrum pairs term
// k with term m - k. Calls pair(a, b, wr, wi) for k = 1 .. m/2 - 1, with a and b the packed
// values of terms k and m - k and (wr, wi) = W^k = exp(+2 pi i k / N); the twiddles are made
// in stack blocks.
template <typename F>
void for_each_mirrored_pair(double* x, std::size_t N, F pair) {
    const std::size_t m = N / 2;
    const unsigned log2_n = log2_of(N);
    double wr[twiddle_block];
    double wi[twiddle_block];
    for (std::size_t k0 = 1; k0 < m / 2; k0 += twiddle_block) {
        const std::size_t count = std::min(twiddle_block, m / 2 - k0);
        fill_twiddles(wr, wi, log2_n, +1.0, k0, count);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t k = k0 + t;
            pair(x + 2 * k, x + 2 * (m - k), wr[t], wi[t]);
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
    for_each_mirrored_pair(x, N, [](double* a, double* b, double wr, double wi) {
        const double er = 0.5 * (a[0] + b[0]);
        const double ei = 0.5 * (a[1] - b[1]);
        const double odd_r = 0.5 * (a[1] + b[1]);
        const double odd_i = 0.5 * (b[0] - a[0]);
        const double wor = wr * odd_r - wi * odd_i;
        const double woi = wr * odd_i + wi * odd_r;
        a[0] = er + wor;
        a[1] = ei + woi;
        b[0] = er - wor;
        b[1] = woi - ei;
    });
}

void real_fft_inverse(double* x, std::size_t N) {
    const std::size_t m = N / 2;

    const double x0 = x[0];
    const double xm = x[1];
    x[0] = 0.5 * (x0 + xm);
    x[1] = 0.5 * (x0 - xm);

    for_each_mirrored_pair(x, N, [](double* a, double* b, double wr, double wi) {
        const double er = 0.5 * (a[0] + b[0]);
        const double ei = 0.5 * (a[1] - b[1]);
        const double dr = 0.5 * (a[0] - b[0]);
        const double di = 0.5 * (a[1] + b[1]);
        // O(k) = conj(W^k) (X(k) - conj X(m-k)) / 2
        const double odd_r = wr * dr + wi * di;
        const double odd_i = wr * di - wi * dr;
        a[0] = er - odd_i;
        a[1] = ei + odd_r;
        b[0] = er + odd_i;
        b[1] = odd_r - ei;
    });

    complex_transform(x, m, -1.0);
}

}  // namespace ekvara
