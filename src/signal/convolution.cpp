// Convolutions of signals: direct sums for short element responses, a decimating form for the
// element-pair signals, and the power-of-two transform for the long pulse convolutions.
#include "signal/signal.h"

#include <algorithm>

#include "base/host.h"
#include "base/messages.h"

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

// The smallest integer >= p / d for d > 0, also for negative p (integer division truncates
// towards zero, which is the ceiling only for negative quotients).
int64_t ceiling_div(int64_t p, int64_t d) {
    const int64_t q = p / d;
    return (p % d != 0 && p > 0) ? q + 1 : q;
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
    // Output sample i lies at global index d (h + i), that is full-convolution index m.
    double* r = R->data.data();
    int64_t m = d * h - s0;
    for (int64_t i = 0; i < R->n && m < full; ++i, m += d) r[i] = scale * convolution_term(a, b, m);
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
