// Apertures built by hand for the aperture-setting tests: flat rectangles in z = 0 around
// chosen element centres, unit pulses, one focus entry and unit apodization at time 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/aperture_table.h"
#include "aperture/focus.h"
#include "signal/signal.h"

namespace ekvara::testing {

inline constexpr const char* test_created = "Tue Dec 22 16:17:22 2026\n";

// One flat rectangle w x h (m) centred at c, corners in the fixed order (low x, low y),
// (low x, high y), (high x, high y), (high x, low y).
inline rect_element flat_rect(point3 c, double w, double h) {
    rect_element r;
    r.corners[0] = {c.x - w / 2, c.y - h / 2, c.z};
    r.corners[1] = {c.x - w / 2, c.y + h / 2, c.z};
    r.corners[2] = {c.x + w / 2, c.y + h / 2, c.z};
    r.corners[3] = {c.x + w / 2, c.y - h / 2, c.z};
    r.center = c;
    r.apodization = 1.0;
    r.width = w;
    r.height = h;
    return r;
}

// Registers an aperture with one physical element per centre, each of `rects_each`
// rectangles of 1 mm x 2 mm side by side along y, focused at (0, 0, 0) at time 0.
inline int32_t add_test_aperture(simulator& st, const std::vector<point3>& centers, int rects_each = 1) {
    auto ap = std::make_unique<aperture>();
    ap->name = "Test aperture";
    ap->created = test_created;
    ap->impulse = new_signal(st, 1, 0);
    ap->impulse->data[0] = 1.0;
    ap->excitation = new_signal(st, 1, 0);
    ap->excitation->data[0] = 1.0;
    ap->has_rect = 1;
    for (const point3& c : centers) {
        physical_element e;
        e.center = c;
        for (int k = 0; k < rects_each; ++k)
            e.rects.push_back(flat_rect({c.x, c.y + 2e-3 * k, c.z}, 1e-3, 2e-3));
        ap->physical.push_back(std::move(e));
    }
    add_point_focus(st, *ap, 0.0, point3{});
    insert_apodization_entry(*ap, apodization_entry{0.0, std::vector<double>(centers.size(), 1.0)});
    return register_aperture(st, std::move(ap));
}

}  // namespace ekvara::testing
