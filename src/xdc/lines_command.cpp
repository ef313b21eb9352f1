// xdc_lines (1022): an aperture of flat regions, each given by the straight lines that bound
// it in the plane z = 0.
//
// Element matrix, one row per bounding line, 6 columns: physical element number, line
// element number within it, slope, vertical flag, intersection with x = 0 (or the x of a
// vertical line), and the side flag (1: the region lies above the line, or left of a vertical
// one). Rows of one line element form one consecutive run inside the run of its physical
// element; the last row of a physical element gives its number of line elements. Centre
// matrix: one row (x, y, z) per physical element.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "base/print.h"
#include "lines/bounding_lines.h"
#include "xdc/constructor_frame.h"
#include "xdc/element_rows.h"
#include "xdc/xdc_commands.h"
#include "xdc/xdc_messages.h"

namespace ekvara {
namespace {

constexpr std::size_t line_columns = 6;

// A flag of the matrix, rounded half up and kept in 16 bits (checked to fit 32 bits before).
int16_t flag_of(double value) { return narrow_int16(rounded_int32(value, msg::argument_out_of_range)); }

bounding_line line_of_row(const matrix_view& m, std::size_t row) {
    bounding_line b;
    b.slope = m(row, 2);
    b.slope_sq1 = b.slope * b.slope + 1;
    b.vertical = flag_of(m(row, 3));
    if (b.vertical)
        b.x1 = m(row, 4);
    else
        b.intersection = m(row, 4);
    b.above_or_left = flag_of(m(row, 5));
    return b;
}

// Every value the element reads must be finite and the flags must fit 32 bits, all before
// anything is built; the slope of a vertical line is never used and may be given as infinite.
void require_finite_lines(const matrix_view& m) {
    require_finite_columns(m, 3, line_columns);
    for (std::size_t r = 0; r < m.rows; ++r) {
        if (!fits_int32(round_half_up(m(r, 3))) || !fits_int32(round_half_up(m(r, 5))))
            throw host_error(msg::argument_out_of_range);
        if (flag_of(m(r, 3)) == 0 && !std::isfinite(m(r, 2))) throw host_error(msg::element_matrix_not_finite);
    }
}

// The line elements of one physical element: as many as the column-2 number of its last row
// says, at most one per row. A number that never appears leaves its element zero-filled: no
// lines, no crossings, and no response.
std::vector<line_element> line_elements_of(const sim_state& st, const matrix_view& m, const row_run& group) {
    const double last = m(group.first + group.count - 1, 1);
    if (!(last >= 1 && last <= static_cast<double>(group.count))) throw host_error(msg::illegal_line_element_number);
    const int32_t n_elements = truncated_int32(last, msg::illegal_line_element_number);
    std::vector<line_element> elements(static_cast<std::size_t>(n_elements));
    for (const row_run& run : group_rows(m, 1, group.first, group.count, n_elements, msg::illegal_line_element_number,
                                         msg::line_rows_not_consecutive)) {
        // The element lies in the plane z = 0 of the aperture, unrotated.
        line_element& el = elements[static_cast<std::size_t>(run.number - 1)];
        el.cos_x = 1.0;
        el.cos_y = 1.0;
        el.apodization = 1.0;
        for (std::size_t row = run.first; row < run.first + run.count; ++row) el.lines.push_back(line_of_row(m, row));
        find_crossings(st, el);
    }
    return elements;
}

}  // namespace

void cmd_xdc_lines(simulator& st, const command_args& a) {
    // The debug text is the one of the rectangle constructor, as users of this command see it.
    debug_message(st, "Defining new transducer. Calling xdc_rectangles");
    require_args(a, 4, "define aperture with lines");
    const user_elements u = read_user_elements(a, line_columns, require_finite_lines);

    std::unique_ptr<aperture> ap = new_aperture_frame(st, "User defined transducer using lines");
    ap->has_rect = 0;
    ap->has_lines = 1;
    place_user_elements(*ap, u);
    for (const row_run& group : u.groups)
        ap->physical[static_cast<std::size_t>(group.number - 1)].line_elements = line_elements_of(st, u.rows, group);
    finish_aperture(st, *ap, u.focus, false);
    return_handle(st, std::move(ap));
}

}  // namespace ekvara
