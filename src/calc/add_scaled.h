// Accumulation of a scaled signal, for the per-pair sums of calc_scat_all.
#pragma once

#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// acc += a * y, sample by sample at their positions on the (decimated) axis. When y reaches
// outside acc, acc is replaced by a zero signal covering both ranges, with acc's sampling
// frequency, acc's samples copied in and the old acc released. An absent acc starts as zeros
// over y's range with y's sampling frequency. Returns the accumulator; y stays with the caller.
// Fails only on storage or an index range beyond 32 bits.
signal_ptr add_scaled(sim_state& st, signal_ptr acc, const signal& y, double a);

}  // namespace ekvara
