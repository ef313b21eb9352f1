// The response of one physical element on its own, as calc_scat_all needs it for every
// transmit-receive pair.
#pragma once

#include <cstdint>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "calc/rect_response.h"
#include "signal/signal.h"

namespace ekvara {

// The spatial impulse response at P (m) of physical element e (from 0) of `ap` alone: no
// focusing delay (each rectangle's own delay still applies), weight 1 instead of the
// apodization time lines, normal timing whatever accurate_time_calc says, and the element's own
// waveform convolved in whatever the calculation kind. Soft baffle and `att` as the aperture
// and the state say. Absent when the element has no rectangles. Fails as the rectangle
// response does (a point at a rectangle's centre, sample indices out of range, storage).
// `scratch` is the caller's, reused from call to call.
signal_ptr element_response(sim_state& st, const aperture& ap, int32_t e, const point3& P,
                            rect_scratch& scratch);

}  // namespace ekvara
