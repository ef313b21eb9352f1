// xdc_rectangles (1021): an aperture of rectangles the user gives one by one.
//
// Element matrix, one row per rectangle, 19 columns: physical element number, the four
// corners (x, y, z each), apodization, width, height and the centre (x, y, z). Rows of one
// physical element form one consecutive run; the number of physical elements is that of the
// last row. Centre matrix: one row (x, y, z) per physical element.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "base/print.h"
#include "xdc/constructor_frame.h"
#include "xdc/rect_shapes.h"
#include "xdc/xdc_commands.h"
#include "xdc/xdc_messages.h"

namespace ekvara {
namespace {

constexpr std::size_t rect_columns = 19;

// One run of consecutive rows that make up physical element `number` (from 1).
struct element_run {
    int32_t number;
    std::size_t first;  // row
    std::size_t count;  // rows
};

// The physical element number of a row: an integer in 1 ... n_physical.
int32_t element_number(double value, int32_t n_physical) {
    if (!std::isfinite(value) || value != std::trunc(value)) throw host_error(msg::illegal_physical_number);
    const int32_t j = truncated_int32(value, msg::illegal_physical_number);
    if (j < 1 || j > n_physical) throw host_error(msg::illegal_physical_number);
    return j;
}

// Splits the rows into runs of equal element number, refusing numbers out of 1 ... N and
// elements whose rows are split: a later run would silently replace the earlier one.
std::vector<element_run> group_rows(const matrix_view& m, int32_t n_physical) {
    std::vector<element_run> runs;
    std::vector<bool> seen(static_cast<std::size_t>(n_physical), false);
    std::size_t row = 0;
    while (row < m.rows) {
        const double value = m(row, 0);
        const int32_t j = element_number(value, n_physical);
        if (seen[static_cast<std::size_t>(j - 1)]) throw host_error(msg::element_rows_not_consecutive);
        seen[static_cast<std::size_t>(j - 1)] = true;
        std::size_t end = row + 1;
        while (end < m.rows && m(end, 0) == value) ++end;
        runs.push_back(element_run{j, row, end - row});
        row = end;
    }
    return runs;
}

void require_finite(const matrix_view& m) {
    for (std::size_t c = 1; c < rect_columns; ++c)
        for (std::size_t r = 0; r < m.rows; ++r)
            if (!std::isfinite(m(r, c))) throw host_error(msg::element_matrix_not_finite);
}

point3 point_at(const matrix_view& m, std::size_t row, std::size_t col) {
    return point3{m(row, col), m(row, col + 1), m(row, col + 2)};
}

// Row j of the centre matrix is the centre of physical element j. The matrix has one row
// per element and at least three columns; a single element's centre may also come as a
// column of three values, which reads the same. A matrix of several rows for one element
// is refused: read as a vector it would mix the x of one row with the y of another.
bool centers_fit(const matrix_view& centers, int32_t n_physical) {
    const std::size_t n = static_cast<std::size_t>(n_physical);
    return (centers.rows == n && centers.cols >= 3) || (n == 1 && centers.cols == 1 && centers.rows >= 3);
}

point3 center_of(const matrix_view& centers, int32_t n_physical, int32_t number) {
    const std::size_t n = static_cast<std::size_t>(n_physical);
    const std::size_t j = static_cast<std::size_t>(number - 1);
    return point3{centers[j], centers[j + n], centers[j + 2 * n]};
}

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
    const matrix_view rects = matrix_arg(a, 1);
    const matrix_view centers = matrix_arg(a, 2);

    if (rects.empty()) throw host_error(msg::element_matrix_empty);
    if (rects.cols < rect_columns) throw host_error(msg::element_matrix_few_columns);
    const double last = rects(rects.rows - 1, 0);
    if (!std::isfinite(last) || last < 1) throw host_error(msg::illegal_physical_number);
    const int32_t n_physical = truncated_int32(last, msg::illegal_physical_number);
    // Checked before the rows are grouped: the centre matrix the user really gave bounds
    // what grouping allocates for N.
    if (!centers_fit(centers, n_physical)) throw host_error(msg::center_matrix_shape);
    const std::vector<element_run> runs = group_rows(rects, n_physical);
    require_finite(rects);
    const point3 focus = point_arg(a, 3, msg::focus_needs_three);

    std::unique_ptr<aperture> ap = new_aperture_frame(st, "User defined rectangles transducer");
    ap->physical.resize(static_cast<std::size_t>(n_physical));
    for (const element_run& run : runs) {
        physical_element& pe = ap->physical[static_cast<std::size_t>(run.number - 1)];
        pe.center = center_of(centers, n_physical, run.number);
        pe.rects.reserve(run.count);
        for (std::size_t row = run.first; row < run.first + run.count; ++row) pe.rects.push_back(rect_of_row(st, rects, row));
    }
    finish_aperture(st, *ap, focus);
    return_handle(st, std::move(ap));
}

}  // namespace ekvara
