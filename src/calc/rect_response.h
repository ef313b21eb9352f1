// Spatial impulse response of rectangles: a trapezoid in time per rectangle, integrated
// exactly over each sampling interval.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// What one rectangle looks like from a field point.
struct rect_terms {
    double dir_x = 0.0;   // direction cosine towards P across the width, corrected for tilt
    double dir_y = 0.0;   // the same across the height
    double weight = 0.0;  // apodization * width * height, m^2
    double t_arr = 0.0;   // arrival time from the centre, focusing and own delay included, s
};

// The time trapezoid of one rectangle: ramp durations a <= b and break times t1 ... t4, s.
struct rect_trapezoid {
    double a = 0.0;
    double b = 0.0;
    double t1 = 0.0;
    double t2 = 0.0;
    double t3 = 0.0;
    double t4 = 0.0;
};

// Scratch of the rectangle sums. Kept by the caller from point to point so that the
// per-point work allocates nothing but its signals; never shared between calculations.
struct rect_scratch {
    std::vector<double> delays;
    std::vector<double> apods;
    std::vector<rect_terms> terms;
    std::vector<rect_trapezoid> traps;
};

// The terms of every rectangle of `rects` at P with the element's focusing delay (s), into
// `out` (resized). A point at a rectangle's centre ends the command with
// "Error: Field point coincides with the centre of a rectangle".
void rect_point_terms(const sim_state& st, const std::vector<rect_element>& rects, double delay,
                      const point3& P, std::vector<rect_terms>& out);

// All rectangles of the aperture at P, each physical element delayed and weighted by the
// time lines; absent when no element contributes.
signal_ptr rect_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                  rect_scratch& scratch);

// The rectangles of one physical element at P with focusing delay `delay` and weight `apo`:
// the element signal scaled by 1/(2 pi c (t - delay)), soft baffle and `att` as the aperture
// and state say, and the element's own waveform convolved in when apply_own_excitation.
// Close to a rectangle large next to its distance, where that path length would reach zero,
// the trapezoids span the rectangles' true arrival times and the path is held at no less than
// the nearest distance plus one sample: every sample stays finite, and non-negative for
// non-negative weights, also on the surface itself. Absent when the element has no
// rectangles. Times that are not finite or give sample indices outside 32 bits end the
// command with the field-calculation index error.
signal_ptr element_rect_response(sim_state& st, const aperture& ap, const physical_element& el,
                                 const point3& P, double delay, double apo, bool accurate_timing,
                                 bool apply_own_excitation, rect_scratch& scratch);

}  // namespace ekvara
