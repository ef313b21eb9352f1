// Convex (curved linear) arrays: N elements side by side on an arc of radius R in the x-z
// plane, apex at the origin, centre of curvature at (0, 0, -R); flat in elevation, curved in
// elevation (a lens of radius Rf), or several rows under one common elevation curvature.
//
// Angles are measured from the +z axis towards +x; a point at angle a and radial distance r
// lies at x = r*sin(a), z = r*cos(a) - R.
#include <cmath>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/messages.h"
#include "base/print.h"
#include "xdc/constructor_args.h"
#include "xdc/rect_shapes.h"
#include "xdc/xdc_commands.h"

namespace ekvara {
namespace {

// The angular layout of the elements on the arc.
struct arc_layout {
    int32_t n;        // elements
    int32_t nx;       // sub-rectangles along the arc
    double r;         // radius of the arc, m
    double theta_w;   // angle one element subtends, rad
    double theta_k;   // angle of one kerf, rad
    double dtheta;    // angle of one sub-rectangle, rad
    double dw;        // sub-element width, m

    // Start angle of element i; the layout is symmetric about the z axis.
    double start(int32_t i) const { return (i - (n - 1) * 0.5) * theta_k + (i - n * 0.5) * theta_w; }
    // Centre angle of element i.
    double centre(int32_t i) const { return start(i) + nx * dtheta * 0.5; }
};

// The reciprocals 1/R and 1/NX are formed first and multiplied in, as the layout is defined.
arc_layout make_arc(int32_t n, double w, double k, double r, int32_t nx) {
    const double inv_r = 1 / r;
    const double inv_nx = 1.0 / nx;
    const double theta_w = std::asin(w * inv_r);
    return arc_layout{n, nx, r, theta_w, std::asin(inv_r * k), inv_nx * theta_w, w * inv_nx};
}

// The elevation curvature of the focused variants: a circle of radius rf whose centre lies zf
// beyond the element's edges, as for the focused linear arrays.
struct lens {
    double rf;
    double zf;
};

// Fills element i with its rows of sub-rectangles. Every row starts again at the element's
// start angle and steps by dtheta (accumulated); a tilted sub-rectangle's width is the
// x-extent of its projection, cos(phi)*dw at its starting angle.
void fill_element(physical_element& e, const arc_layout& arc, int32_t i, const std::vector<row_span>& rows,
                  const lens* cyl) {
    std::size_t k = 0;
    for (const row_span& row : rows) {
        double phi = arc.start(i);
        for (int32_t col = 0; col < arc.nx; ++col) {
            rect_element& r = e.rects[k++];
            if (cyl)
                set_convex_focused_rect(r, row.y0, row.h, arc.r, cyl->rf, cyl->zf, phi, arc.dtheta);
            else
                set_convex_rect(r, row.y0, row.h, arc.r, phi, arc.dtheta);
            set_rect_size(r, std::cos(phi) * arc.dw, row.h);
            phi += arc.dtheta;
        }
    }
}

// The point at angle a and radial distance rc on the arc of centre (0, 0, -R), at height y.
point3 on_arc(double rc, double a, double y, double r) { return point3{rc * std::sin(a), y, rc * std::cos(a) - r}; }

}  // namespace

void cmd_xdc_convex_array(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_convex_array");
    require_args(a, 9, "define convex array transducer");
    const int32_t n = count_arg(a, 1);
    const double w = finite_scalar_arg(a, 2);
    const double h = finite_scalar_arg(a, 3);
    const double k = finite_scalar_arg(a, 4);
    const double r = finite_scalar_arg(a, 5);
    const int32_t nx = count_arg(a, 6);
    const int32_t ny = count_arg(a, 7);
    const point3 focus = point_arg(a, 8, msg::focus_needs_three);

    std::vector<physical_element> elements = zeroed_elements(n, checked_count(int64_t{nx} * ny));
    const arc_layout arc = make_arc(n, w, k, r, nx);
    const double dy = h / ny;
    const std::vector<row_span> rows = equal_rows(-ny * dy * 0.5, dy, ny);
    for (int32_t i = 0; i < n; ++i) {
        physical_element& e = elements[i];
        e.center = on_arc(r, arc.centre(i), 0.0, r);
        fill_element(e, arc, i, rows, nullptr);
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Convex array transducer", std::move(elements), focus);
}

void cmd_xdc_convex_focused_array(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_convex_focused_array");
    require_args(a, 10, "define convex focused array transducer");
    const int32_t n = count_arg(a, 1);
    const double w = finite_scalar_arg(a, 2);
    const double h = finite_scalar_arg(a, 3);
    const double k = finite_scalar_arg(a, 4);
    const double r = finite_scalar_arg(a, 5);
    const double rf = finite_scalar_arg(a, 6);
    const int32_t nx = count_arg(a, 7);
    const int32_t ny = count_arg(a, 8);
    const point3 focus = point_arg(a, 9, msg::focus_needs_three);

    std::vector<physical_element> elements = zeroed_elements(n, checked_count(int64_t{nx} * ny));
    const arc_layout arc = make_arc(n, w, k, r, nx);
    // The half-angle of the element in elevation enters twice, its arcsine argument written
    // H/(Rf*2) for the lens depth and (H*0.5)/Rf for the row angle; the two may differ in the
    // last bit and both forms are kept.
    const lens cyl{rf, rf * std::cos(std::asin(h / (rf * 2)))};
    const double dphi = 2.0 * std::asin((h * 0.5) / rf) / ny;
    // The element's surface at y = 0 lies rf - zf inside the arc of radius R.
    const double rc = (r - rf) + cyl.zf;
    const std::vector<row_span> rows = equal_angle_rows(rf, dphi, ny);
    for (int32_t i = 0; i < n; ++i) {
        physical_element& e = elements[i];
        e.center = on_arc(rc, arc.centre(i), 0.0, r);
        fill_element(e, arc, i, rows, &cyl);
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Convex focused array transducer", std::move(elements), focus);
}

void cmd_xdc_convex_focused_multirow(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_convex_focused_multirow");
    require_args(a, 12, "define convex, multi-row, elevation focused array transducer");
    const int32_t n = count_arg(a, 1);
    const double w = finite_scalar_arg(a, 2);
    const int32_t nr = count_arg(a, 3);
    const std::vector<double> heights = heights_arg(a, 4, nr);
    const double k = finite_scalar_arg(a, 5);
    const double ky = finite_scalar_arg(a, 6);
    const double r = finite_scalar_arg(a, 7);
    const double rf = finite_scalar_arg(a, 8);
    const int32_t nx = count_arg(a, 9);
    const int32_t ny = count_arg(a, 10);
    const point3 focus = point_arg(a, 11, msg::focus_needs_three);

    std::vector<physical_element> elements =
        zeroed_elements(checked_count(int64_t{n} * nr), checked_count(int64_t{nx} * ny));
    const arc_layout arc = make_arc(n, w, k, r, nx);
    const row_stack stack = stack_rows(heights, ky);
    const lens cyl{rf, rf * std::cos(std::asin(stack.total / (rf * 2)))};
    std::size_t next = 0;
    for (int32_t row = 0; row < nr; ++row) {
        const double yc = stack.centers[row];
        // Radial distance of the lens surface at the row's centre height.
        const double rc = r - (std::sqrt(rf * rf - yc * yc) - cyl.zf);
        const double dy = heights[row] / ny;
        const std::vector<row_span> rows = equal_rows(yc - ny * dy * 0.5, dy, ny);
        for (int32_t i = 0; i < n; ++i) {
            physical_element& e = elements[next++];
            e.center = on_arc(rc, arc.centre(i), yc, r);
            fill_element(e, arc, i, rows, &cyl);
        }
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Convex focused multirow transducer", std::move(elements), focus);
}

}  // namespace ekvara
