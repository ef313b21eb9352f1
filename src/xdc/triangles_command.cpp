// xdc_triangles (1023) and xdc_triangles_old (1020): apertures of triangles the user gives one
// by one. They are built of triangles already, so no element-kind conversion runs on them.
//
// 1023: element matrix of one row per triangle, 11 columns: physical element number, the
// three corners (x, y, z each) and the apodization; centre matrix and focus as for 1021.
// 1020: one physical element; corner matrix of 9 columns, one apodization per triangle, the
// element's centre and its weight.
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "base/args.h"
#include "base/host.h"
#include "base/messages.h"
#include "base/print.h"
#include "xdc/constructor_frame.h"
#include "xdc/element_rows.h"
#include "xdc/xdc_commands.h"
#include "xdc/xdc_messages.h"

namespace ekvara {
namespace {

constexpr std::size_t tri_columns = 11;
constexpr std::size_t corner_columns = 9;

tri_element tri_of_row(const matrix_view& m, std::size_t row, std::size_t first_col, double apodization) {
    tri_element t;
    for (std::size_t k = 0; k < 3; ++k) t.corners[k] = point_at(m, row, first_col + 3 * k);
    t.apodization = apodization;
    t.delay = 0.0;
    return t;
}

void require_finite_triangles(const matrix_view& m) { require_finite_columns(m, 1, tri_columns); }

std::unique_ptr<aperture> new_triangle_aperture(sim_state& st, const char* name) {
    std::unique_ptr<aperture> ap = new_aperture_frame(st, name);
    ap->has_rect = 0;
    ap->has_tri = 1;
    return ap;
}

}  // namespace

// 1023: xdc_triangles(data, centers, focus).
void cmd_xdc_triangles(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_triangles");
    require_args(a, 4, "define aperture with triangles");
    const user_elements u = read_user_elements(a, tri_columns, require_finite_triangles);

    std::unique_ptr<aperture> ap = new_triangle_aperture(st, "User defined transducer using triangles");
    place_user_elements(*ap, u);
    for (const row_run& run : u.groups) {
        physical_element& pe = ap->physical[static_cast<std::size_t>(run.number - 1)];
        pe.tris.reserve(run.count);
        for (std::size_t row = run.first; row < run.first + run.count; ++row)
            pe.tris.push_back(tri_of_row(u.rows, row, 1, u.rows(row, 10)));
    }
    finish_aperture(st, *ap, u.focus, false);
    return_handle(st, std::move(ap));
}

// 1020: xdc_triangles_old(corners, apodizations, center, element_apodization).
void cmd_xdc_triangles_old(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_triangles_old");
    require_args(a, 5, "define aperture with triangles");
    const matrix_view corners = matrix_arg(a, 1);
    const matrix_view apodizations = matrix_arg(a, 2);
    if (corners.empty()) throw host_error(msg::element_matrix_empty);
    if (corners.cols < corner_columns) throw host_error(msg::element_matrix_few_columns);
    require_finite_columns(corners, 0, corner_columns);
    if (apodizations.count() < corners.rows) throw host_error(msg::apodization_vector_short);
    for (std::size_t r = 0; r < corners.rows; ++r)
        if (!std::isfinite(apodizations[r])) throw host_error(msg::apodization_not_finite);
    const point3 center = point_arg(a, 3, msg::center_needs_three);
    const double element_apodization = scalar_arg(a, 4);
    if (!std::isfinite(element_apodization)) throw host_error(msg::apodization_not_finite);

    std::unique_ptr<aperture> ap = new_triangle_aperture(st, "Physical element made of triangles");
    ap->physical.resize(1);
    physical_element& pe = ap->physical[0];
    pe.center = center;
    pe.tris.reserve(corners.rows);
    for (std::size_t row = 0; row < corners.rows; ++row) pe.tris.push_back(tri_of_row(corners, row, 0, apodizations[row]));
    // Focused practically at infinity: no focusing delays. The element's weight is the one
    // apodization entry.
    finish_aperture(st, *ap, point3{0.0, 0.0, 1e30}, false);
    ap->apodization_line.front().values[0] = element_apodization;
    return_handle(st, std::move(ap));
}

}  // namespace ekvara
