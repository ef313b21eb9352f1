// The response of one physical element on its own, as calc_scat_all needs it for every
// transmit-receive pair.
#pragma once

#include <cstdint>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "calc/point_response.h"
#include "signal/signal.h"

namespace ekvara {

// The spatial impulse response at P (m) of physical element e (from 0) of `ap` alone: no
// focusing delay (each mathematical element's own delay still applies), weight 1 instead of
// the apodization time lines. Its rectangles use the normal timing whatever
// accurate_time_calc says, with soft baffle and `att` as the aperture and the state say and
// the element's own waveform convolved in whatever the calculation kind; its line elements
// are added as they are, without those. Absent when the element has no mathematical
// elements. Fails as the element responses do (a point at a rectangle's centre, sample
// indices out of range, storage). `scratch` is the caller's, reused from call to call.
signal_ptr element_response(sim_state& st, const aperture& ap, int32_t e, const point3& P,
                            point_scratch& scratch);

}  // namespace ekvara
