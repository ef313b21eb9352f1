// Frequency-dependent attenuation and dispersion applied to a pulse spectrum.
#pragma once

#include <cstdint>

#include "gateway/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// ln(10)/20: dB to nepers.
inline constexpr double db_to_neper = 0.11512925465;

// The spectrum of s times the attenuation and dispersion of the path that a response of n
// samples from `start` (plus `extra`) describes. `kept` holds a spectrum of s and is replaced
// by a longer one when needed. The result is new; kept stays with the caller.
signal_ptr attenuation_spectrum(sim_state& st, const signal& s, signal_ptr& kept, int64_t start,
                                int64_t n, int64_t extra);

}  // namespace ekvara
