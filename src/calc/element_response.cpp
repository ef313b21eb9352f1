#include "calc/element_response.h"

#include <cstddef>


namespace ekvara {

signal_ptr element_response(sim_state& st, const aperture& ap, int32_t e, const point3& P,
                            rect_scratch& scratch) {
    const physical_element& el = ap.physical[static_cast<std::size_t>(e)];
    if (el.rects.empty()) return nullptr;
    // Delay 0 makes the 1/(2 pi c t) scaling use the plain travel time of each sample.
    return element_rect_response(st, ap, el, P, 0.0, 1.0, false, true, scratch);
}

}  // namespace ekvara
