/*
 * Checks and sizes what the array constructors build from, lays out their elevation rows and turns
 * filled elements into a registered aperture. A constructor reads its counts, bounds their
 * products with checked_count, gets storage from zeroed_elements and fills it from the row
 * helpers. It then passes require_finite_geometry before complete_constructor. The aperture is
 * created only in that last call, so an argument or geometry refused earlier has made none.
 */
#include "xdc/constructor_args.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "base/args.h"
#include "base/messages.h"
#include "xdc/constructor_frame.h"
#include "xdc/rect_shapes.h"
#include "xdc/xdc_messages.h"

namespace ekvara {
namespace {

bool is_finite(const point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

int32_t count_arg(const command_args& a, int i) {
    const int32_t n = int_arg(a, i);
    if (n < 1) throw host_error(msg::count_below_one);
    return n;
}

std::vector<double> heights_arg(const command_args& a, int i, int32_t rows) {
    const matrix_view v = finite_matrix_arg(a, i);
    if (v.count() < static_cast<std::size_t>(rows)) throw host_error(msg::heights_too_short);
    return std::vector<double>(v.data, v.data + rows);
}

int32_t checked_count(int64_t n) {
    // Only the upper bound is tested, and the product must already be formed in 64 bits by the
    // caller: 50000 x 50000 = 2.5e9 exceeds 2147483647 and is refused here.
    if (n > std::numeric_limits<int32_t>::max()) throw host_error(msg::no_signal_storage);
    return static_cast<int32_t>(n);
}

std::vector<physical_element> zeroed_elements(int32_t n_physical, int32_t n_rect) {
    // Both factors fit 32 bits, but their product may not; testing it first refuses an oversized
    // total before anything is allocated.
    checked_count(static_cast<int64_t>(n_physical) * n_rect);
    try {
        std::vector<physical_element> elements(static_cast<std::size_t>(n_physical));
        for (physical_element& e : elements) e.rects.resize(static_cast<std::size_t>(n_rect));
        return elements;
    } catch (const std::bad_alloc&) {
        throw host_error(msg::no_signal_storage);
    }
}

std::vector<row_span> equal_rows(double start, double dy, int32_t ny) {
    std::vector<row_span> rows(static_cast<std::size_t>(ny));
    double y0 = start;
    for (row_span& r : rows) {
        r = row_span{y0, dy};
        y0 += dy;
    }
    return rows;
}

std::vector<row_span> equal_angle_rows(double rf, double dphi, int32_t ny) {
    std::vector<row_span> rows(static_cast<std::size_t>(ny));
    double phi = -dphi * ny * 0.5;
    for (row_span& r : rows) {
        // Equal angles give unequal heights: with rf = 1, dphi = 0.5 and ny = 4 the rows start at
        // -1, -0.5, 0 and 0.5 rad, and the outer ones are lower (0.362) than the inner ones
        // (0.479).
        r = row_span{rf * std::sin(phi), rf * (std::sin(phi + dphi) - std::sin(phi))};
        phi += dphi;
    }
    return rows;
}

row_stack stack_rows(const std::vector<double>& heights, double ky) {
    const std::size_t nr = heights.size();
    double sum = 0.0;
    for (double h : heights) sum += h;
    row_stack s;
    s.total = (static_cast<int32_t>(nr) - 1) * ky + sum;
    s.centers.resize(nr);
    // Heights 2, 4, 2 with ky = 1 give a total of 10 and centres -4, 0 and 4, so the stack spans
    // -5 to 5.
    s.centers[0] = -s.total * 0.5 + heights[0] * 0.5;
    for (std::size_t r = 0; r + 1 < nr; ++r)
        s.centers[r + 1] = s.centers[r] + 0.5 * heights[r] + 0.5 * heights[r + 1] + ky;
    return s;
}

bool geometry_is_finite(const std::vector<physical_element>& elements) {
    for (const physical_element& e : elements) {
        if (!is_finite(e.center)) return false;
        for (const rect_element& r : e.rects) {
            if (!is_finite(r.center) || !std::isfinite(r.width) || !std::isfinite(r.height)) return false;
            for (const point3& c : r.corners)
                if (!is_finite(c)) return false;
        }
    }
    return true;
}

void require_finite_geometry(const command_args& a, const std::vector<physical_element>& elements) {
    // An arcsine or square root out of range yields NaN, which carries through the arithmetic into
    // the coordinates, so one test of the built elements covers such parameters.
    if (!geometry_is_finite(elements))
        throw host_error(std::string(msg::geometry_undefined) + ": the element corners of " + a.command +
                         " are not finite; a radius must not be below the half width or height it bends, and "
                         "every coordinate must stay within +-1.8e308 m");
}

void complete_constructor(simulator& st, const char* name, std::vector<physical_element> elements,
                          const point3& focus, const conversion_warnings& warnings) {
    std::unique_ptr<aperture> ap = new_aperture_frame(st, name);
    // The elements must be in place before finish_aperture, which sizes the apodization entry by
    // their number.
    ap->physical = std::move(elements);
    // The slopes follow the finished shapes; computing them after the finiteness check keeps a
    // refused geometry from printing steep-rectangle diagnostics first.
    for (physical_element& e : ap->physical)
        for (rect_element& r : e.rects) set_rect_slopes(st, r);
    finish_aperture(st, *ap, focus, true, warnings);
    return_handle(st, std::move(ap));
}

}  // namespace ekvara
