/*
 * Turns the matrices of a user-defined aperture into checked runs of rows, and places the physical
 * elements at their centres. read_user_elements takes the element count from the last row, matches
 * the centre matrix against it and only then groups the rows. place_user_elements relies on those
 * checks when it uses the run numbers as indices.
 */
#include "xdc/element_rows.h"

#include <cmath>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "xdc/xdc_messages.h"

namespace ekvara {
namespace {

int32_t run_number(double value, int32_t limit, const char* illegal_number) {
    // Fractions are refused before the conversion, so 2.5 cannot pass as element 2.
    if (!std::isfinite(value) || value != std::trunc(value)) throw host_error(illegal_number);
    const int32_t j = truncated_int32(value, illegal_number);
    if (j < 1 || j > limit) throw host_error(illegal_number);
    return j;
}

}  // namespace

std::vector<row_run> group_rows(const matrix_view& m, std::size_t col, std::size_t first, std::size_t count,
                                int32_t limit, const char* illegal_number, const char* not_consecutive) {
    std::vector<row_run> runs;
    // One flag per possible number, so memory grows with limit and not with the rows present.
    std::vector<bool> seen(static_cast<std::size_t>(limit), false);
    const std::size_t end_row = first + count;
    std::size_t row = first;
    while (row < end_row) {
        const double value = m(row, col);
        const int32_t j = run_number(value, limit, illegal_number);
        // Numbers may be skipped or come in any order, but not return: 1, 1, 3 gives runs of two
        // rows and one row, while 1, 2, 1 is refused at the third row.
        if (seen[static_cast<std::size_t>(j - 1)]) throw host_error(not_consecutive);
        seen[static_cast<std::size_t>(j - 1)] = true;
        std::size_t end = row + 1;
        while (end < end_row && m(end, col) == value) ++end;
        runs.push_back(row_run{j, row, end - row});
        // The run holds at least one row, so the loop always advances; its further rows equal the
        // checked value and need no check of their own.
        row = end;
    }
    return runs;
}

int32_t physical_count(const matrix_view& m, std::size_t columns) {
    if (m.empty()) throw host_error(msg::element_matrix_empty);
    if (m.cols < columns) throw host_error(msg::element_matrix_few_columns);
    // The last row sets the count, so a larger number in an earlier row is refused by group_rows
    // as beyond the limit. A last value of 3.7 gives 3 here and is then refused there as a
    // fraction.
    const double last = m(m.rows - 1, 0);
    if (!std::isfinite(last) || last < 1) throw host_error(msg::illegal_physical_number);
    return truncated_int32(last, msg::illegal_physical_number);
}

void require_finite_columns(const matrix_view& m, std::size_t first_col, std::size_t last_col) {
    for (std::size_t c = first_col; c < last_col; ++c)
        for (std::size_t r = 0; r < m.rows; ++r)
            if (!std::isfinite(m(r, c))) throw host_error(msg::element_matrix_not_finite);
}

void require_centers_fit(const matrix_view& centers, int32_t n_physical) {
    const std::size_t n = static_cast<std::size_t>(n_physical);
    const bool fits = (centers.rows == n && centers.cols >= 3) || (n == 1 && centers.cols == 1 && centers.rows >= 3);
    if (!fits) throw host_error(msg::center_matrix_shape);
}

point3 center_of(const matrix_view& centers, int32_t n_physical, int32_t number) {
    const std::size_t n = static_cast<std::size_t>(n_physical);
    const std::size_t j = static_cast<std::size_t>(number - 1);
    // Values are stored column by column, so steps of n walk along row j. With n = 1 the indices
    // are 0, 1 and 2, which read a 1 x 3 row and a 3 x 1 column alike.
    return point3{centers[j], centers[j + n], centers[j + 2 * n]};
}

user_elements read_user_elements(const command_args& a, std::size_t columns,
                                 void (*require_finite)(const matrix_view& rows)) {
    user_elements u;
    u.rows = matrix_arg(a, 1);
    u.centers = finite_matrix_arg(a, 2);
    u.n_physical = physical_count(u.rows, columns);
    require_centers_fit(u.centers, u.n_physical);
    u.groups = group_rows(u.rows, 0, 0, u.rows.rows, u.n_physical, msg::illegal_physical_number,
                          msg::element_rows_not_consecutive);
    require_finite(u.rows);
    u.focus = point_arg(a, 3, msg::focus_needs_three);
    return u;
}

void place_user_elements(aperture& ap, const user_elements& u) {
    ap.physical.resize(static_cast<std::size_t>(u.n_physical));
    for (const row_run& g : u.groups)
        ap.physical[static_cast<std::size_t>(g.number - 1)].center = center_of(u.centers, u.n_physical, g.number);
}

}  // namespace ekvara
