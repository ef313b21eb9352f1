// Spatial impulse response of rectangles: a trapezoid in time per rectangle, integrated
// exactly over each sampling interval.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "calc/trapezoid.h"
#include "signal/signal.h"

namespace ekvara {

// The rectangles of one physical element, one array per quantity, so that their terms at a
// point are computed several rectangles at a time: centre, slopes, size, own delay, and the
// weight apodization * width * height (m^2).
struct rect_columns {
    std::vector<double> cx, cy, cz, tan_xz, tan_yz, width, height, delay, weight;
};

// Scratch of the rectangle sums. Kept by the caller from point to point so that the
// per-point work allocates nothing but its signals; never shared between calculations, and
// so never outliving the apertures it has seen or seeing them change: the rectangle columns
// of each physical element are made the first time it is summed and kept for the rest of the
// calculation.
struct rect_scratch {
    std::vector<double> delays;
    std::vector<double> apods;
    struct aperture_columns {
        const aperture* ap = nullptr;
        std::vector<rect_columns> elements;  // by physical element
        std::vector<bool> made;
    };
    std::vector<aperture_columns> columns;  // of each aperture summed so far
    std::vector<double> distances;          // from the point to each rectangle's centre
    trapezoid_columns traps;
};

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
