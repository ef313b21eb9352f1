// Convolutions of signals: direct sums for short element responses, a decimating form for the
// element-pair signals, and the power-of-two transform for the long pulse convolutions.
#include "signal/signal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/host.h"
#include "base/messages.h"
#include "base/simd_clones.h"

namespace ekvara {
namespace {

// sum_j a[j] b[m - j] over the j where both indices are valid, j ascending.
double convolution_term(const signal& a, const signal& b, int64_t m) {
    const int64_t j_first = std::max<int64_t>(0, m - (b.n - 1));
    const int64_t j_last = std::min<int64_t>(m, a.n - 1);
    const double* x = a.data.data();
    const double* y = b.data.data();
    double sum = 0.0;
    for (int64_t j = j_first; j <= j_last; ++j) sum += x[j] * y[m - j];
    return sum;
}

// Eight samples of a signal, one per vector lane: the operations on it are the IEEE
// operations of each lane on its own.
typedef double lanes8 __attribute__((vector_size(64)));

// Adds xj times the eight samples y[k], y[k + d], ..., y[k + 7 d] to s, lane by lane.
inline void add_lanes(lanes8& s, double xj, const double* y, int64_t k, int64_t d) {
    lanes8 v;
    if (d == 1) {
        std::memcpy(&v, y + k, sizeof v);
    } else {
        for (int l = 0; l < 8; ++l) v[l] = y[k + d * l];
    }
    s += xj * v;
}

// r[i] = scale * sum_j x[j] y[m - j] for the count output samples i whose convolution index
// m = m_first + d i has every term valid (na - 1 <= m, and m within y): the sums that
// convolution_term forms, j ascending from zero, eight samples to a vector and four vectors
// at a time, so that the additions of 32 independent sums run side by side instead of one
// chain waiting on each addition.
EKVARA_SIMD_CLONES
void full_terms(const double* x, int64_t na, const double* y, int64_t m_first, int64_t d, int64_t count,
                double scale, double* __restrict r) {
    int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const int64_t m = m_first + d * i;
        lanes8 s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (int64_t j = 0; j < na; ++j) {
            const double xj = x[j];
            add_lanes(s0, xj, y, m - j, d);
            add_lanes(s1, xj, y, m + 8 * d - j, d);
            add_lanes(s2, xj, y, m + 16 * d - j, d);
            add_lanes(s3, xj, y, m + 24 * d - j, d);
        }
        s0 = scale * s0;
        s1 = scale * s1;
        s2 = scale * s2;
        s3 = scale * s3;
        std::memcpy(r + i, &s0, sizeof s0);
        std::memcpy(r + i + 8, &s1, sizeof s1);
        std::memcpy(r + i + 16, &s2, sizeof s2);
        std::memcpy(r + i + 24, &s3, sizeof s3);
    }
    for (; i + 8 <= count; i += 8) {
        const int64_t m = m_first + d * i;
        lanes8 s0 = {};
        for (int64_t j = 0; j < na; ++j) add_lanes(s0, x[j], y, m - j, d);
        s0 = scale * s0;
        std::memcpy(r + i, &s0, sizeof s0);
    }
    for (; i < count; ++i) {
        const int64_t m = m_first + d * i;
        double sum = 0.0;
        for (int64_t j = 0; j < na; ++j) sum += x[j] * y[m - j];
        r[i] = scale * sum;
    }
}

// The smallest integer >= p / d for d > 0, also for negative p (integer division truncates
// towards zero, which is the ceiling only for negative quotients).
int64_t ceiling_div(int64_t p, int64_t d) {
    const int64_t q = p / d;
    return (p % d != 0 && p > 0) ? q + 1 : q;
}

// The largest integer <= p / d for d > 0 (for negative quotients truncation is the ceiling).
int64_t floor_div(int64_t p, int64_t d) {
    const int64_t q = p / d;
    return (p % d != 0 && p < 0) ? q - 1 : q;
}

// The zero signal that stands for a convolution with an absent operand.
signal_ptr zero_like(sim_state& st, const signal* a, const signal* b) {
    const signal_span span = convolution_span(signal_span_of(a), signal_span_of(b));
    return new_signal(st, span.n, span.start);
}

// The samples of the transformed convolution that are the signal (its span's n).
int32_t convolution_samples(const signal& a, const signal& b) {
    return static_cast<int32_t>(convolution_span(signal_span_of(&a), signal_span_of(&b)).n);
}

}  // namespace

signal_span signal_span_of(const signal* s) { return s == nullptr ? signal_span{} : signal_span{s->start, s->n}; }

signal_span convolution_span(signal_span a, signal_span b) {
    if (a.n == 0) return b;
    if (b.n == 0) return a;
    return {a.start + b.start, a.n + b.n - 1};
}

signal_ptr convolve_direct(sim_state& st, const signal& a, const signal& b) {
    signal_ptr R = new_signal(st, int64_t{a.n} + b.n - 1, int64_t{a.start} + b.start);
    // Scattered form of the sum: every output sample still receives its terms in ascending j,
    // the same sums as the gathered form, with an inner loop over contiguous memory.
    double* r = R->data.data();
    const double* y = b.data.data();
    for (int32_t j = 0; j < a.n; ++j) {
        const double aj = a.data[static_cast<std::size_t>(j)];
        double* rj = r + j;
        for (int32_t k = 0; k < b.n; ++k) rj[k] += aj * y[k];
    }
    return R;
}

signal_span decimated_convolution_span(signal_span a, signal_span b, int32_t d) {
    const signal_span full = convolution_span(a, b);
    return {ceiling_div(full.start, d), full.n / d + 1};
}

signal_ptr convolve_decimated(sim_state& st, const signal& a, const signal& b, int32_t d, double scale) {
    // A factor below 1 has no decimated grid (and would divide by zero).
    if (d < 1) throw host_error(msg::argument_out_of_range);
    const int64_t s0 = int64_t{a.start} + b.start;
    const int64_t full = int64_t{a.n} + b.n - 1;  // samples of the full convolution
    const signal_span span = decimated_convolution_span(signal_span_of(&a), signal_span_of(&b), d);
    const int64_t h = span.start;
    signal_ptr R = new_signal(st, span.n, h);
    R->fs = st.fs / d;
    // Output sample i lies at global index d (h + i), that is full-convolution index
    // m = m0 + d i; the samples beyond the convolution (m >= full) stay zero.
    double* r = R->data.data();
    const double* x = a.data.data();
    const int64_t n_out = R->n;
    const int64_t m0 = d * h - s0;
    const int64_t within = std::min(n_out, ceiling_div(full - m0, d));
    const int64_t pad = a.n - 1;
    constexpr int64_t padded_most = 2048;  // samples of b with its zeros, on the stack
    if (b.n + 2 * pad <= padded_most && std::all_of(x, x + a.n, [](double v) { return std::isfinite(v); })) {
        // b between a.n - 1 zeros on either side, so that every sample takes all of a's
        // terms: those outside b are zeros, which leave the sum as it is (a sum begun at +0
        // is never -0, and adding a zero to anything else changes nothing).
        double padded[padded_most];
        std::fill_n(padded, pad, 0.0);
        std::copy_n(b.data.begin(), b.n, padded + pad);
        std::fill_n(padded + pad + b.n, pad, 0.0);
        full_terms(x, a.n, padded + pad, m0, d, within, scale, r);
        return R;
    }
    // Otherwise (long signals, or a value of a not finite, whose product with a zero would not
    // be zero) the samples near either end take only their valid terms. In between, where a
    // lies wholly within b's reach (a.n - 1 <= m <= b.n - 1), every term is valid.
    const int64_t full_begin = std::min(within, std::max<int64_t>(0, ceiling_div(pad - m0, d)));
    const int64_t full_end = std::min(within, std::max(full_begin, floor_div(b.n - 1 - m0, d) + 1));
    for (int64_t i = 0; i < full_begin; ++i) r[i] = scale * convolution_term(a, b, m0 + d * i);
    full_terms(x, a.n, b.data.data(), m0 + d * full_begin, d, full_end - full_begin, scale, r + full_begin);
    for (int64_t i = full_end; i < within; ++i) r[i] = scale * convolution_term(a, b, m0 + d * i);
    return R;
}

signal_ptr convolve_signals(sim_state& st, const signal* a, const signal* b) {
    if (a == nullptr || b == nullptr) {
        if (a == nullptr && b == nullptr) return nullptr;
        return zero_like(st, a, b);
    }
    const int64_t total = int64_t{a->n} + b->n;
    const int64_t N = next_pow2(st, total, 0);
    signal_ptr A = signal_spectrum(st, *a, N);
    signal_ptr C;
    if (a == b) {
        C = multiply_spectra(st, *A, *A);
    } else {
        signal_ptr B = signal_spectrum(st, *b, N);
        C = multiply_spectra(st, *B, *A);
    }
    A.reset();
    return spectrum_to_signal(st, std::move(C), convolution_samples(*a, *b));
}

signal_ptr convolve_with_spectrum(sim_state& st, const signal* a, const signal* b, signal_ptr& kept) {
    if (a == nullptr || b == nullptr) {
        if (a == nullptr && b == nullptr) return nullptr;
        return zero_like(st, a, b);
    }
    const int64_t total = int64_t{a->n} + b->n;
    signal_ptr A = signal_spectrum(st, *a, next_pow2(st, total, 0));
    // A kept spectrum that is long enough serves as it is, also when it is longer than A.
    if (!kept || kept->n < total) {
        kept.reset();
        kept = signal_spectrum(st, *b, next_pow2(st, total, 0));
    }
    signal_ptr C = multiply_spectra(st, *A, *kept);
    A.reset();
    return spectrum_to_signal(st, std::move(C), convolution_samples(*a, *b));
}

signal_ptr convolve_with_kept(sim_state& st, const signal& a, const signal& b, const signal& kept) {
    const int64_t total = int64_t{a.n} + b.n;
    // A shorter spectrum would wrap the convolution round.
    if (kept.n < total) throw host_error(msg::index_out_of_range);
    signal_ptr A = signal_spectrum(st, a, next_pow2(st, total, 0));
    signal_ptr C = multiply_spectra(st, *A, kept);
    A.reset();
    return spectrum_to_signal(st, std::move(C), convolution_samples(a, b));
}

}  // namespace ekvara
