// Spatial impulse response of rectangles: a trapezoid in time per rectangle, integrated
// exactly over each sampling interval.
#pragma once

#include "aperture/aperture.h"
#include "gateway/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// All rectangles of the aperture at P, each physical element delayed and weighted by the
// time lines; absent when no element contributes.
signal_ptr rect_aperture_response(sim_state& st, const aperture& ap, const point3& P);

// The rectangles of one physical element at P with focusing delay `delay` and weight `apo`:
// the element signal scaled by 1/(2 pi c (t - delay)), soft baffle and `att` as the aperture
// and state say, and the element's own waveform convolved in when apply_own_excitation.
// Absent when the element has no rectangles.
signal_ptr element_rect_response(sim_state& st, const aperture& ap, const physical_element& el,
                                 const point3& P, double delay, double apo, bool accurate_timing,
                                 bool apply_own_excitation);

}  // namespace ekvara
