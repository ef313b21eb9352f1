// Conversion of rectangles to bounding-line elements, and the host command that asks for it.
#include "lines/line_convert.h"

#include <cmath>
#include <cstddef>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/print.h"
#include "lines/bounding_lines.h"
#include "lines/line_commands.h"

namespace ekvara {
namespace {

line_element line_element_of(const sim_state& st, rect_element& r) {
    line_element el;
    el.lines.assign(4, bounding_line{});
    project_element_plane(r.corners, el);
    // The reference point is the centre as stored, not rotated: for the flat rectangles of
    // the constructors both rotations are the identity and it lies inside.
    for (int32_t k = 0; k < 4; ++k) make_bounding_line(el, k, r.corners[k], r.corners[(k + 1) % 4], r.center);
    find_crossings(st, el);
    el.apodization = r.apodization;
    el.delay = r.delay;
    return el;
}

}  // namespace

void project_element_plane(point3 corners[4], line_element& el) {
    point3* c = corners;
    // In the x-z plane: the width edge, or the height edge when the width edge is along y.
    point3 e{c[3].x - c[0].x, c[3].y - c[0].y, c[3].z - c[0].z};
    if (same_to_rounding(c[3].x, c[0].x)) e = point3{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
    const double L = std::sqrt(e.x * e.x + e.z * e.z);
    el.cos_x = e.x / L;
    el.sin_x = -e.z / L;
    for (int k = 0; k < 4; ++k) {
        const double x = c[k].x;
        const double z = c[k].z;
        c[k].x = x * el.cos_x - z * el.sin_x;
        c[k].z = z * el.cos_x + x * el.sin_x;
    }
    // In the y-z plane, on the corners already rotated.
    point3 f{c[3].x - c[0].x, c[3].y - c[0].y, c[3].z - c[0].z};
    if (same_to_rounding(c[3].y, c[0].y)) f = point3{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
    const double L2 = std::sqrt(f.y * f.y + f.z * f.z);
    el.cos_y = f.y / L2;
    el.sin_y = -f.z / L2;
    for (int k = 0; k < 4; ++k) {
        const double y = c[k].y;
        const double z = c[k].z;
        c[k].y = y * el.cos_y - z * el.sin_y;
        c[k].z = z * el.cos_y + y * el.sin_y;
    }
    el.zc = c[0].z;
}

void convert_to_lines(const sim_state& st, aperture& ap) {
    ap.has_rect = 0;
    ap.has_lines = 1;
    for (physical_element& pe : ap.physical) {
        pe.line_elements.reserve(pe.line_elements.size() + pe.rects.size());
        for (rect_element& r : pe.rects) pe.line_elements.push_back(line_element_of(st, r));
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
