// Linear arrays: a row of N rectangular elements along x, pitch W + K, centred on x = 0; flat
// or curved in elevation onto a cylinder of radius Rf (a fixed elevation lens), in one row or
// in several rows stacked in y (1.5-D arrays).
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

// The elevation cylinder of a focused array: radius rf about the line y = 0, z = zf.
struct lens {
    double rf;
    double zf;
};

// The centre x of the first element of a row.
double first_center_x(int32_t n, double w, double k) { return (1 - n) * (w + k) * 0.5; }

// Fills element e, centred at x = xc, with the sub-rectangles of its rows: nx columns of width
// dx from xc - nx*dx*0.5 on (accumulated), row by row. Flat without a lens, on the lens
// cylinder with one.
void fill_element(physical_element& e, double xc, double dx, int32_t nx, const std::vector<row_span>& rows,
                  const lens* cyl) {
    std::size_t k = 0;
    for (const row_span& row : rows) {
        double x0 = xc - nx * dx * 0.5;
        for (int32_t col = 0; col < nx; ++col) {
            rect_element& r = e.rects[k++];
            if (cyl)
                set_focused_rect(r, x0, row.y0, dx, row.h, cyl->rf, cyl->zf);
            else
                set_flat_rect(r, x0, row.y0, dx, row.h);
            set_rect_size(r, dx, row.h);
            x0 += dx;
        }
    }
}

// The leading arguments of both multi-row arrays.
struct multirow_args {
    int32_t n = 0;                // elements per row
    double w = 0.0;               // element width, m
    int32_t nr = 0;               // rows
    std::vector<double> heights;  // one per row, lowest y first, m
    double k = 0.0;               // kerf in x, m
    double ky = 0.0;              // gap between rows, m
};

// N, W, NR, heights, K, Ky from arguments 1 to 6.
multirow_args read_multirow(const command_args& a) {
    multirow_args m;
    m.n = count_arg(a, 1);
    m.w = finite_scalar_arg(a, 2);
    m.nr = count_arg(a, 3);
    m.heights = heights_arg(a, 4, m.nr);
    m.k = finite_scalar_arg(a, 5);
    m.ky = finite_scalar_arg(a, 6);
    return m;
}

}  // namespace

void cmd_xdc_linear_array(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_linear_array");
    require_args(a, 8, "define linear array transducer");
    const int32_t n = count_arg(a, 1);
    const double w = finite_scalar_arg(a, 2);
    const double h = finite_scalar_arg(a, 3);
    const double k = finite_scalar_arg(a, 4);
    const int32_t nx = count_arg(a, 5);
    const int32_t ny = count_arg(a, 6);
    const point3 focus = point_arg(a, 7, msg::focus_needs_three);

    std::vector<physical_element> elements = zeroed_elements(n, checked_count(int64_t{nx} * ny));
    const double dx = w / nx;
    const double dy = h / ny;
    const std::vector<row_span> rows = equal_rows(-ny * dy * 0.5, dy, ny);
    double xc = first_center_x(n, w, k);
    for (physical_element& e : elements) {
        e.center = point3{xc, 0.0, 0.0};
        fill_element(e, xc, dx, nx, rows, nullptr);
        xc += w;
        xc += k;
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Linear array transducer", std::move(elements), focus);
}

void cmd_xdc_focused_array(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_focused_array");
    require_args(a, 9, "define focused array transducer");
    const int32_t n = count_arg(a, 1);
    const double w = finite_scalar_arg(a, 2);
    const double h = finite_scalar_arg(a, 3);
    const double k = finite_scalar_arg(a, 4);
    const double rf = finite_scalar_arg(a, 5);
    const int32_t nx = count_arg(a, 6);
    const int32_t ny = count_arg(a, 7);
    const point3 focus = point_arg(a, 8, msg::focus_needs_three);

    std::vector<physical_element> elements = zeroed_elements(n, checked_count(int64_t{nx} * ny));
    // The element's edges at y = +-H/2 touch z = 0; theta is half the angle it subtends on the
    // cylinder, whose axis (the elevation focus line) lies at depth zf.
    const double theta = std::asin(h / (rf * 2));
    const double dphi = 2.0 * theta / ny;
    const lens cyl{rf, rf * std::cos(theta)};
    const double dx = w / nx;
    const std::vector<row_span> rows = equal_angle_rows(rf, dphi, ny);
    double xc = first_center_x(n, w, k);
    for (physical_element& e : elements) {
        e.center = point3{xc, 0.0, cyl.zf - rf};
        fill_element(e, xc, dx, nx, rows, &cyl);
        xc += w;
        xc += k;
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Linear elevation focused array transducer", std::move(elements), focus);
}

void cmd_xdc_linear_multirow(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_linear_multirow");
    require_args(a, 10, "define linear multi-row array transducer");
    const multirow_args m = read_multirow(a);
    const int32_t nx = count_arg(a, 7);
    const int32_t ny = count_arg(a, 8);
    const point3 focus = point_arg(a, 9, msg::focus_needs_three);

    std::vector<physical_element> elements =
        zeroed_elements(checked_count(int64_t{m.n} * m.nr), checked_count(int64_t{nx} * ny));
    const row_stack stack = stack_rows(m.heights, m.ky);
    const double dx = m.w / nx;
    std::size_t next = 0;
    for (int32_t r = 0; r < m.nr; ++r) {
        const double yc = stack.centers[r];
        const double dy = m.heights[r] / ny;
        const std::vector<row_span> rows = equal_rows(yc - ny * dy * 0.5, dy, ny);
        double xc = first_center_x(m.n, m.w, m.k);
        for (int32_t i = 0; i < m.n; ++i) {
            physical_element& e = elements[next++];
            e.center = point3{xc, yc, 0.0};
            fill_element(e, xc, dx, nx, rows, nullptr);
            xc += m.w;
            xc += m.k;
        }
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Linear multi-row array transducer", std::move(elements), focus);
}

void cmd_xdc_focused_multirow(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_focused_multirow");
    require_args(a, 11, "define linear multi-row, elevation focused array transducer");
    const multirow_args m = read_multirow(a);
    const double rf = finite_scalar_arg(a, 7);
    const int32_t nx = count_arg(a, 8);
    const int32_t ny = count_arg(a, 9);
    const point3 focus = point_arg(a, 10, msg::focus_needs_three);

    std::vector<physical_element> elements =
        zeroed_elements(checked_count(int64_t{m.n} * m.nr), checked_count(int64_t{nx} * ny));
    // One cylinder over the whole stack: its outer edges at y = +-T/2 touch z = 0.
    const row_stack stack = stack_rows(m.heights, m.ky);
    const double theta = std::asin(stack.total / (rf * 2));
    const lens cyl{rf, rf * std::cos(theta)};
    const double dx = m.w / nx;
    const double x_first = first_center_x(m.n, m.w, m.k);
    std::size_t next = 0;
    for (int32_t r = 0; r < m.nr; ++r) {
        const double yc = stack.centers[r];
        const double zc = cyl.zf - std::sqrt(rf * rf - yc * yc);
        const double dy = m.heights[r] / ny;
        const std::vector<row_span> rows = equal_rows(yc - ny * dy * 0.5, dy, ny);
        for (int32_t i = 0; i < m.n; ++i) {
            // Computed from the index rather than accumulated along the row.
            const double xc = x_first + i * m.w + i * m.k;
            physical_element& e = elements[next++];
            e.center = point3{xc, yc, zc};
            fill_element(e, xc, dx, nx, rows, &cyl);
        }
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "Linear multi-row elevation focused array transducer", std::move(elements), focus);
}

}  // namespace ekvara
