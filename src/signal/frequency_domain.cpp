// Packed spectra of signals, their products and the way back to time signals.
#include "signal/signal.h"

#include <algorithm>

#include "base/host.h"
#include "base/messages.h"
#include "signal/allocation_failure.h"
#include "signal/real_fft.h"

namespace ekvara {
namespace {

// Transform lengths above this cannot be allocated as one signal.
constexpr int64_t max_transform_length = int64_t{1} << 30;

bool is_transform_length(int64_t N) { return N >= 4 && (N & (N - 1)) == 0; }

}  // namespace

int64_t next_pow2(sim_state& st, int64_t p, int64_t q) {
    const int64_t want = std::max(p, q);
    int64_t v = 4;
    while (v < want && v <= (int64_t{1} << 61)) v *= 2;
    if (v > max_transform_length) signal_allocation_failed(st, v, false);
    return v;
}

bool transform_length_possible(int64_t n) { return n <= max_transform_length; }

signal_ptr signal_spectrum(sim_state& st, const signal& s, int64_t N) {
    // The whole sequence must fit the transform: a shorter length would wrap it round.
    if (!is_transform_length(N) || s.n > N) throw host_error(msg::index_out_of_range);
    signal_ptr R = new_signal(st, N, s.start);
    std::copy(s.data.begin(), s.data.begin() + s.n, R->data.begin());
    real_fft_forward(R->data.data(), static_cast<std::size_t>(N));
    return R;
}

signal_ptr multiply_spectra(sim_state& st, const signal& A, const signal& B) {
    const int64_t ns = std::min(A.n, B.n);
    signal_ptr R = new_signal(st, ns, int64_t{A.start} + B.start);
    double* r = R->data.data();
    const double* a = A.data.data();
    const double* b = B.data.data();
    // With different lengths the shorter spectrum's term k lies at the same frequency as term
    // k * ratio of the longer one. The two real terms are multiplied with each other.
    const int64_t step_a = A.n / ns;
    const int64_t step_b = B.n / ns;
    r[0] = a[0] * b[0];
    if (ns > 1) r[1] = a[1] * b[1];
    for (int64_t k = 1; 2 * k + 1 < ns; ++k) {
        const double ar = a[2 * k * step_a];
        const double ai = a[2 * k * step_a + 1];
        const double br = b[2 * k * step_b];
        const double bi = b[2 * k * step_b + 1];
        r[2 * k] = ar * br - ai * bi;
        r[2 * k + 1] = ar * bi + ai * br;
    }
    // The sampling interval turns the sum of products into the convolution integral.
    const double dt = 1.0 / st.fs;
    for (int64_t i = 0; i < ns; ++i) r[i] = r[i] * dt;
    return R;
}

signal_ptr spectrum_to_signal(sim_state&, signal_ptr C, int32_t m) {
    const int64_t N = C->n;
    if (!is_transform_length(N) || m < 1 || m > N) throw host_error(msg::index_out_of_range);
    // The inverse returns N/2 times the sequence; 2/N undoes it.
    const double norm = 2.0 / static_cast<double>(N);
    double* x = C->data.data();
    for (int64_t i = 0; i < N; ++i) x[i] = x[i] * norm;
    real_fft_inverse(x, static_cast<std::size_t>(N));
    // Only the first m samples are the signal; the storage and its accounting keep length N.
    C->n = m;
    return C;
}

}  // namespace ekvara
