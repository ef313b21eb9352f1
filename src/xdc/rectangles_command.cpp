// xdc_rectangles (1021): an aperture of rectangles the user gives one by one.
//
// Element matrix, one row per rectangle, 19 columns: physical element number, the four
// corners (x, y, z each), apodization, width, height and the centre (x, y, z). Rows of one
// physical element form one consecutive run; the number of physical elements is that of the
// last row. Centre matrix: one row (x, y, z) per physical element.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/print.h"
#include "xdc/constructor_frame.h"
#include "xdc/element_rows.h"
#include "xdc/rect_shapes.h"
#include "xdc/xdc_commands.h"

namespace ekvara {
namespace {

constexpr std::size_t rect_columns = 19;

void require_finite_rects(const matrix_view& m) { require_finite_columns(m, 1, rect_columns); }

rect_element rect_of_row(const sim_state& st, const matrix_view& m, std::size_t row) {
    rect_element r;
    for (std::size_t k = 0; k < 4; ++k) r.corners[k] = point_at(m, row, 1 + 3 * k);
    r.apodization = m(row, 13);
    r.delay = 0.0;
    r.width = m(row, 14);
    r.height = m(row, 15);
    r.center = point_at(m, row, 16);
    set_rect_slopes(st, r);
    return r;
}

}  // namespace

void cmd_xdc_rectangles(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_rectangles");
    require_args(a, 4, "define aperture with rectangles");
    const user_elements u = read_user_elements(a, rect_columns, require_finite_rects);

    std::unique_ptr<aperture> ap = new_aperture_frame(st, "User defined rectangles transducer");
    place_user_elements(*ap, u);
    for (const row_run& run : u.groups) {
        physical_element& pe = ap->physical[static_cast<std::size_t>(run.number - 1)];
        pe.rects.reserve(run.count);
        for (std::size_t row = run.first; row < run.first + run.count; ++row) pe.rects.push_back(rect_of_row(st, u.rows, row));
    }
    finish_aperture(st, *ap, u.focus);
    return_handle(st, std::move(ap));
}

}  // namespace ekvara
