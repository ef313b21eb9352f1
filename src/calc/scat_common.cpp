/*
 * Checks the scatterer input, builds the pulse common to all echoes and, under attenuation,
 * convolves one echo with its own attenuated form of that pulse.
 */
#include "calc/scat_common.h"

#include <cstddef>

#include "base/args.h"
#include "calc/attenuation.h"
#include "calc/calc_common.h"

namespace ekvara {

scatterer_set read_scatterers(const command_args& a, int points_arg, int amplitudes_arg) {
    scatterer_set s;
    s.points = read_points(a, points_arg);
    const matrix_view amps = finite_matrix_arg(a, amplitudes_arg);
    // Keeps the copy below inside the matrix; surplus values are ignored, so 3 points with 5
    // amplitudes use the first 3.
    if (amps.count() < s.points.size())
        throw host_error("Error: Amplitude vector must have one value for each scatterer");
    s.amplitudes.assign(amps.data, amps.data + s.points.size());
    return s;
}

signal_ptr pulse_echo_pulse(sim_state& st, const aperture& tx, const aperture& rx) {
    const signal_ptr transmit_pulse = convolve_signals(st, tx.impulse.get(), tx.excitation.get());
    return convolve_signals(st, rx.impulse.get(), transmit_pulse.get());
}

signal_ptr attenuated_echo(sim_state& st, const signal& p2, signal_ptr& S, signal_ptr d) {
    // S goes by reference so that a longer spectrum made here stays with the caller for later
    // echoes.
    signal_ptr A = attenuation_spectrum(st, p2, S, d->start, d->n, 0);
    signal_ptr out = convolve_with_spectrum(st, d.get(), &p2, A);
    A.reset();
    return out;
}

// Works in place, so each echo must pass through once: before the pulse convolution without
// attenuation, after it with.
void scale_samples(signal& s, double a) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(s.n); ++j) s.data[j] *= a;
}

}  // namespace ekvara
