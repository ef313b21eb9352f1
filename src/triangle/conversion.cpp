// Rectangles to triangles, and the host command that asks for it (1030).
#include "triangle/conversion.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/print.h"
#include "triangle/triangle_commands.h"

namespace ekvara {

// Converting twice is harmless: with no rectangles left, the second pass copies the triangles and
// swaps the same list back in.
void convert_to_triangles(aperture& ap) {
    std::vector<std::vector<tri_element>> converted(ap.physical.size());
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        const physical_element& el = ap.physical[i];
        std::vector<tri_element>& tris = converted[i];
        // Room for the exact final count, so the appends below never reallocate: 1 triangle and 3
        // rectangles give 1 + 2 * 3 = 7.
        tris.reserve(el.tris.size() + 2 * el.rects.size());
        tris.insert(tris.end(), el.tris.begin(), el.tris.end());
        for (const rect_element& r : el.rects) {
            tris.push_back(tri_element{{r.corners[0], r.corners[1], r.corners[2]}, r.apodization, r.delay});
            tris.push_back(tri_element{{r.corners[0], r.corners[3], r.corners[2]}, r.apodization, r.delay});
        }
    }
    // The building that can run out of memory is over; the flags and swaps from here on request no
    // storage, so flags and element lists change together.
    ap.has_rect = 0;
    ap.has_tri = 1;
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        physical_element& el = ap.physical[i];
        el.tris.swap(converted[i]);
        // Swapping with an empty temporary frees the rectangles' storage, which clear() would keep
        // as capacity.
        std::vector<rect_element>().swap(el.rects);
    }
}

// 1030: xdc_convert(handle).
void cmd_xdc_convert(simulator& st, const command_args& a) {
    debug_message(st, "Converting aperture to triangles. Calling xdc_convert");
    // Must precede the read of argument 1 below.
    require_args(a, 2, "convert aperture to triangles");
    convert_to_triangles(lookup_aperture(st, scalar_arg(a, 1)));
}

}  // namespace ekvara
