/*
 * Turns a command's raw host arguments into checked numbers, matrices and points, or ends the
 * command by throwing host_error. Every reader passes through numeric_arg for the class check; the
 * scalar readers build on scalar_arg, the matrix and point readers on matrix_arg. Index i goes to
 * argv unchecked, so the argument count has to be established first, which is what require_args is
 * for.
 */
#include "base/args.h"

#include <cmath>
#include <string>

#include "base/convert.h"
#include "base/messages.h"

namespace ekvara {

void require_args(const command_args& a, int minimum, const char* wording) {
    if (a.nrhs < minimum) throw host_error(std::string(msg::too_few_prefix) + wording);
}

namespace {

// The name of argument i (the code is argument 0) from the blank-separated list of the
// command's argument names, or "argument <i>" beyond it; argument 0 is the command code.
std::string argument_name(const command_args& a, int i) {
    if (i == 0) return "code";
    const std::string names = a.argument_names ? a.argument_names : "";
    std::size_t begin = 0;
    // Each pass moves begin to the start of the next name. With the list "Th center" and i = 2,
    // one pass finds the blank at 2 and leaves begin at 3, so the result is "center".
    for (int k = 1; k < i && begin != std::string::npos; ++k) {
        begin = names.find(' ', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos || begin >= names.size()) return "argument " + std::to_string(i);
    return names.substr(begin, names.find(' ', begin) - begin);
}

// The argument as a real numeric array, refused by its class otherwise.
const host_arg& numeric_arg(const command_args& a, int i) {
    const host_arg& h = a[i];
    if (h.type != host_arg::kind::numeric)
        refuse_argument(a, i, "must be a real number or matrix, not " + h.class_name);
    return h;
}

void require_finite(const command_args& a, int i, const double* values, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(values[k])) refuse_argument(a, i, "must be finite (no NaN or Inf)");
}

}  // namespace

void refuse_argument(const command_args& a, int i, const std::string& rule) {
    throw host_error(std::string("Error: ") + a.command + ": " + argument_name(a, i) + " " + rule);
}

double scalar_arg(const command_args& a, int i) {
    const host_arg& h = numeric_arg(a, i);
    if (h.count() == 0 || h.data == nullptr) throw host_error(msg::argument_not_numeric);
    return h.data[0];
}

double finite_scalar_arg(const command_args& a, int i) {
    const double v = scalar_arg(a, i);
    require_finite(a, i, &v, 1);
    return v;
}

int32_t int_arg(const command_args& a, int i, const char* range_error) {
    // Rounding comes before the range test: 2147483647.4 becomes 2147483647 and fits, 2147483647.5
    // becomes 2147483648 and is refused. NaN stays NaN and fails too.
    const double r = round_half_up(scalar_arg(a, i));
    if (fits_int32(r)) return static_cast<int32_t>(r);
    if (range_error) throw host_error(range_error);
    throw host_error(std::string(msg::argument_out_of_range) + ": " + a.command + ": " + argument_name(a, i) +
                     " must be an integer from -2147483648 to 2147483647");
}

matrix_view matrix_arg(const command_args& a, int i) {
    const host_arg& h = numeric_arg(a, i);
    matrix_view v;
    v.rows = h.rows;
    v.cols = h.cols;
    // An empty matrix gets a null pointer, which finite_matrix_arg takes as nothing to check.
    v.data = h.count() ? h.data : nullptr;
    return v;
}

matrix_view finite_matrix_arg(const command_args& a, int i) {
    const matrix_view v = matrix_arg(a, i);
    if (v.data) require_finite(a, i, v.data, v.count());
    return v;
}

point3 point_arg(const command_args& a, int i, const char* error_text) {
    const matrix_view v = matrix_arg(a, i);
    // The count is tested first because the next two statements read three values; values beyond
    // the third are ignored.
    if (v.count() < 3) throw host_error(error_text);
    require_finite(a, i, v.data, 3);
    return point3{v[0], v[1], v[2]};
}

}  // namespace ekvara
