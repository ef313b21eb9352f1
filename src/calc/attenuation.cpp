// Frequency-dependent attenuation with its causal dispersion, applied to a pulse spectrum.
// The loss grows linearly with frequency about att_f0; the phase term is the dispersion that
// such a loss implies, in the sign convention of the forward transform (positive exponent).
#include "calc/attenuation.h"

#include <cmath>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"

namespace ekvara {

int64_t attenuated_length(const sim_state& st, const signal& s, int64_t start, int64_t n, int64_t extra) {
    // The attenuated pulse is longer than the pulse itself: the spectrum must hold the whole
    // convolution plus the spread that the dispersion adds with depth.
    const double m = std::floor(static_cast<double>(s.n + n + extra - 1) +
                                0.59 * st.freq_att * st.c * static_cast<double>(start) + 0.5);
    if (!fits_int32(m)) throw host_error(msg::index_out_of_range);
    return static_cast<int64_t>(m);
}

signal_ptr attenuate_spectrum(sim_state& st, const signal& S, int64_t start, int64_t n, int64_t extra) {
    const double K = db_to_neper;
    const double two_pi = 2.0 * M_PI;
    // The path belongs to the middle of the response the pulse will be convolved with.
    const double r = st.c * static_cast<double>(start + (n + extra) / 2) / st.fs;

    signal_ptr A = new_signal(st, S.n, S.start);
    const double E0 = std::exp(K * st.freq_att * st.att_f0 * r);
    A->data[0] = S.data[0] * E0;
    A->data[1] = S.data[1] * E0;
    for (int32_t j = 2; j + 1 < S.n; j += 2) {
        const double f = j * st.fs / (2 * static_cast<double>(S.n));
        const double g = std::exp(-K * st.freq_att * (f - st.att_f0) * r);
        const double phi = (2 / M_PI) * K * st.freq_att * r * f * (st.disp_ref - std::log(two_pi * f));
        const double c = std::cos(phi);
        const double sn = std::sin(phi);
        A->data[j] = g * (S.data[j] * c - S.data[j + 1] * sn);
        A->data[j + 1] = g * (S.data[j] * sn + S.data[j + 1] * c);
    }
    return A;
}

signal_ptr attenuation_spectrum(sim_state& st, const signal& s, signal_ptr& kept, int64_t start,
                                int64_t n, int64_t extra) {
    const int64_t m = attenuated_length(st, s, start, n, extra);
    if (!kept || kept->n < m) {
        kept.reset();
        kept = signal_spectrum(st, s, next_pow2(st, m, 0));
    }
    return attenuate_spectrum(st, *kept, start, n, extra);
}

}  // namespace ekvara
