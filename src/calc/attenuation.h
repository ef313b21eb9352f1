// Frequency-dependent attenuation and dispersion applied to a pulse spectrum.
#pragma once

#include <cstdint>

#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// ln(10)/20: dB to nepers.
inline constexpr double db_to_neper = 0.11512925465;

// The spectrum of s times the attenuation and dispersion of the path that a response of n
// samples from `start` (plus `extra`) describes. `kept` holds a spectrum of s and is replaced
// by a longer one when needed. The result is new; kept stays with the caller.
signal_ptr attenuation_spectrum(sim_state& st, const signal& s, signal_ptr& kept, int64_t start,
                                int64_t n, int64_t extra);

// The two steps of attenuation_spectrum, for callers that share one kept spectrum between
// threads. attenuated_length: the samples the kept spectrum of s must have for that path (a
// kept spectrum shorter than this is replaced by one of next_pow2 of it); a length outside 32
// bits throws the index error. attenuate_spectrum: the new attenuated copy of the kept
// spectrum S, which is only read.
int64_t attenuated_length(const sim_state& st, const signal& s, int64_t start, int64_t n, int64_t extra);
signal_ptr attenuate_spectrum(sim_state& st, const signal& S, int64_t start, int64_t n, int64_t extra);

}  // namespace ekvara
