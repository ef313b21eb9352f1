#include "calc/element_response.h"

#include <cstddef>

#include "calc/calc_common.h"
#include "lines/line_response.h"
#include "triangle/triangle_response.h"

namespace ekvara {

signal_ptr element_response(sim_state& st, const aperture& ap, int32_t e, const point3& P,
                            point_scratch& scratch) {
    const physical_element& el = ap.physical[static_cast<std::size_t>(e)];
    signal_ptr sum;
    // Delay 0 makes the 1/(2 pi c t) scaling use the plain travel time of each sample.
    if (!el.rects.empty()) sum = element_rect_response(st, ap, el, P, 0.0, 1.0, false, true, scratch.rect);
    if (ap.has_lines)
        for (const line_element& line : el.line_elements)
            accumulate(st, sum, line_element_response(st, P, line, line.delay, scratch.lines));
    // Triangles as they are: no weight, baffle, attenuation or own waveform of the element.
    if (ap.has_tri)
        for (const tri_element& tri : el.tris) accumulate(st, sum, triangle_response(st, P, tri, 0.0));
    return sum;
}

}  // namespace ekvara
