// What the three scattering commands share: their scatterer arguments, the pulse-echo pulse
// and the attenuated convolution of one echo with it.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/host.h"
#include "base/point3.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// The wording of calc_scat's and calc_scat_multi's argument-count error.
inline constexpr const char* scat_wording = "calculate scattered field";

struct scatterer_set {
    std::vector<point3> points;      // m
    std::vector<double> amplitudes;  // one per point
};

// Points from argument points_arg (as the field commands read them) and one amplitude per
// point from argument amplitudes_arg, its first M values in storage order. Fewer values than
// points: "Error: Amplitude vector must have one value for each scatterer".
scatterer_set read_scatterers(const command_args& a, int points_arg, int amplitudes_arg);

// The pulse-echo pulse: receive impulse response * (transmit impulse response * transmit
// excitation), each a sampled convolution integral. The intermediate pulse is released at once.
signal_ptr pulse_echo_pulse(sim_state& st, const aperture& tx, const aperture& rx);

// The echo d convolved with the pulse p2 attenuated over d's path: the frequency-dependent
// attenuation and dispersion of that path are applied to the kept spectrum S of p2, which may be
// replaced by a longer one. Consumes d.
signal_ptr attenuated_echo(sim_state& st, const signal& p2, signal_ptr& S, signal_ptr d);

// Multiplies the n samples in use by a.
void scale_samples(signal& s, double a);

}  // namespace ekvara
