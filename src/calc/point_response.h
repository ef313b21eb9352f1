// The spatial impulse response of a whole aperture at one field point.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "calc/rect_response.h"
#include "lines/line_solution.h"
#include "signal/signal.h"

namespace ekvara {

// Delay (s) and weight of every physical element at P from the focus and apodization time
// lines, each element looked up at its own one-way time of flight |P - center_i|/c.
// delays and apods are resized to n_physical.
void element_delays_and_apodization(const sim_state& st, const aperture& ap, const point3& P,
                                    std::vector<double>& delays, std::vector<double>& apods);

// Sum of the responses of the element kinds the aperture holds; absent when none contributes.
signal_ptr point_response(sim_state& st, const aperture& ap, const point3& P);

// Scratch of a calculation's point loop, kept by the command and reused from point to point.
// On cache lines of its own: the scratch of each member of a team lies beside the next one's.
struct alignas(128) point_scratch {
    rect_scratch rect;
    std::vector<double> delays;  // of the element kinds summed here, per physical element
    std::vector<double> apods;
    line_solution lines;
};
signal_ptr point_response(sim_state& st, const aperture& ap, const point3& P, point_scratch& scratch);

// The response at P of physical element e of `ap` alone, with the focusing delay and weight
// the time lines give it there (delays[e], apods[e], from element_delays_and_apodization at
// P; not scratch's own vectors): what point_response gives, bit for bit, when the time lines
// give every other element the weight 0. Absent when nothing contributes.
signal_ptr selected_element_response(sim_state& st, const aperture& ap, const point3& P, int32_t e,
                                     const std::vector<double>& delays, const std::vector<double>& apods,
                                     point_scratch& scratch);

}  // namespace ekvara
