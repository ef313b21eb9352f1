// Spatial impulse response of one bounding-line element: c/(2 pi) times the angle of the
// arcs of the expanding circle that lie inside the element, as the mean over each sampling
// interval.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "aperture/line_element.h"
#include "base/point3.h"
#include "base/sim_state.h"
#include "lines/line_solution.h"
#include "signal/signal.h"

namespace ekvara {

// P (aperture frame) in the element's frame: (x, y) in its plane and z the signed height
// above it.
point3 to_element_frame(const point3& P, const line_element& el);

// The response of `el` at P delayed by t_d (s: the focusing delay of its physical element
// plus the element's own delay), applied rounded to the nearest sample, and weighted by the
// element's apodization. The running integral is sampled half a sample before and after each
// grid time and differenced; the last sample holds the final, unscaled integral. Absent when
// the element gives fewer than two discontinuity times (no lines, or nothing of it reachable).
// Non-finite times end the command with the field-calculation index error. `sol` is the
// caller's scratch.
signal_ptr line_element_response(sim_state& st, const point3& P, const line_element& el, double t_d,
                                 line_solution& sol);

// All line elements of the aperture at P, physical element i delayed by delays[i] (s) and
// weighted by apods[i] (both as the time lines give them at P), with the soft baffle, `att`
// and the elements' own waveforms (convolved when calc_kind > 0). Physical element 0 is taken
// even with weight 0, so that its time span shows; the others are skipped then. Absent when
// no line element contributes.
signal_ptr line_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                  const std::vector<double>& delays, const std::vector<double>& apods,
                                  line_solution& sol);

}  // namespace ekvara
