// Reading the element matrices of the user-defined apertures: rows grouped into runs of one
// physical element (or of one line element within it), the number of physical elements, the
// centre matrix, the refusal of values that are not finite, and the three arguments these
// commands share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aperture/aperture.h"
#include "base/args.h"
#include "base/host.h"
#include "base/point3.h"

namespace ekvara {

// One run of consecutive rows that carry the same number (from 1) in the grouping column.
struct row_run {
    int32_t number;
    std::size_t first;  // row
    std::size_t count;  // rows
};

// The rows first ... first + count - 1 of m split into runs of equal value in column `col`.
// Every value must be an integer in 1 ... limit (else `illegal_number`), and each number may
// form one run only (else `not_consecutive`): a later run would silently replace the earlier.
std::vector<row_run> group_rows(const matrix_view& m, std::size_t col, std::size_t first, std::size_t count,
                                int32_t limit, const char* illegal_number, const char* not_consecutive);

// The checks every element matrix gets before its rows are read: not empty, at least
// `columns` columns. Returns N, the physical element number of the last row (truncated),
// which must be at least 1.
int32_t physical_count(const matrix_view& m, std::size_t columns);

// Every value of columns first_col ... last_col - 1 is finite, else the matrix is refused.
void require_finite_columns(const matrix_view& m, std::size_t first_col, std::size_t last_col);

// Row j of the centre matrix is the centre of physical element j. The matrix has one row
// per element and at least three columns; a single element's centre may also come as a
// column of three values. Anything else: "Error: Center matrix must have one row for each
// physical element and three columns". Checked before the rows are grouped, so that the
// matrix the user really gave bounds what grouping allocates for N.
void require_centers_fit(const matrix_view& centers, int32_t n_physical);
point3 center_of(const matrix_view& centers, int32_t n_physical, int32_t number);

// Three consecutive columns of a row as a point.
inline point3 point_at(const matrix_view& m, std::size_t row, std::size_t col) {
    return point3{m(row, col), m(row, col + 1), m(row, col + 2)};
}

// What every user-defined aperture command reads once its argument count is checked: the
// element matrix (argument 1, at least `columns` columns) grouped into physical elements, the
// centre matrix (argument 2) and the focus (argument 3). The checks run in that order, with
// the command's own refusal of values that are not finite after the grouping.
struct user_elements {
    matrix_view rows;
    matrix_view centers;
    int32_t n_physical = 0;
    std::vector<row_run> groups;
    point3 focus;
};
user_elements read_user_elements(const command_args& a, std::size_t columns,
                                 void (*require_finite)(const matrix_view& rows));

// Gives the aperture its n_physical physical elements, each group's one at its centre; the
// others stay empty at the origin.
void place_user_elements(aperture& ap, const user_elements& u);

}  // namespace ekvara
