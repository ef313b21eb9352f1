// Conversion of rectangles to bounding-line elements, and the host command that asks for it.
#include "lines/line_convert.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/print.h"
#include "lines/bounding_lines.h"
#include "lines/line_commands.h"

namespace ekvara {
namespace {

line_element line_element_of(const sim_state& st, const rect_element& r) {
    line_element el;
    el.lines.assign(4, bounding_line{});
    point3 corners[4] = {r.corners[0], r.corners[1], r.corners[2], r.corners[3]};
    project_element_plane(corners, el);
    // The reference point is the centre as stored, not rotated: for the flat rectangles of
    // the constructors both rotations are the identity and it lies inside.
    for (int32_t k = 0; k < 4; ++k) make_bounding_line(el, k, corners[k], corners[(k + 1) % 4], r.center);
    find_crossings(st, el);
    el.apodization = r.apodization;
    el.delay = r.delay;
    return el;
}

// Turns the corners in the plane of coordinate `a` and z so that the edge from corner 0 to
// corner 3 loses its z (the edge to corner 1 when the first has no extent along `a`): the
// turn's cosine and sine go to cos_a and sin_a.
void turn_edge_level(point3 c[4], double point3::*a, double& cos_a, double& sin_a) {
    const point3& far = same_to_rounding(c[3].*a, c[0].*a) ? c[1] : c[3];
    const double ea = far.*a - c[0].*a;
    const double ez = far.z - c[0].z;
    const double L = std::sqrt(ea * ea + ez * ez);
    cos_a = ea / L;
    sin_a = -ez / L;
    for (int k = 0; k < 4; ++k) {
        const double u = c[k].*a;
        const double z = c[k].z;
        c[k].*a = u * cos_a - z * sin_a;
        c[k].z = z * cos_a + u * sin_a;
    }
}

}  // namespace

void project_element_plane(point3 corners[4], line_element& el) {
    // First in the x-z plane, then in the y-z plane on the corners already turned.
    turn_edge_level(corners, &point3::x, el.cos_x, el.sin_x);
    turn_edge_level(corners, &point3::y, el.cos_y, el.sin_y);
    el.zc = corners[0].z;
}

void convert_to_lines(const sim_state& st, aperture& ap) {
    // Every line element is made before the aperture changes, so that running out of memory
    // on the way leaves it as it was.
    std::vector<std::vector<line_element>> converted(ap.physical.size());
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        const physical_element& pe = ap.physical[i];
        std::vector<line_element>& lines = converted[i];
        lines.reserve(pe.line_elements.size() + pe.rects.size());
        lines.insert(lines.end(), pe.line_elements.begin(), pe.line_elements.end());
        for (const rect_element& r : pe.rects) lines.push_back(line_element_of(st, r));
    }
    ap.has_rect = 0;
    ap.has_lines = 1;
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        physical_element& pe = ap.physical[i];
        pe.line_elements.swap(converted[i]);
        pe.rects.clear();
        pe.rects.shrink_to_fit();
    }
}

// 1031: xdc_line_convert(handle).
void cmd_xdc_line_convert(simulator& st, const command_args& a) {
    debug_message(st, "Converting aperture to lines. Calling xdc_line_convert");
    require_args(a, 2, "convert aperture to lines");
    convert_to_lines(st, lookup_aperture(st, scalar_arg(a, 1)));
}

}  // namespace ekvara
