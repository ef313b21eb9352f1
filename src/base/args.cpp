#include "base/args.h"

#include <string>

#include "base/convert.h"
#include "base/messages.h"

namespace ekvara {

void require_args(const command_args& a, int minimum, const char* wording) {
    if (a.nrhs < minimum) throw host_error(std::string(msg::too_few_prefix) + wording);
}

double scalar_arg(const command_args& a, int i) {
    const host_arg& h = a[i];
    if (h.type == host_arg::kind::other || h.count() == 0 || h.data == nullptr)
        throw host_error(msg::argument_not_numeric);
    return h.data[0];
}

int32_t int_arg(const command_args& a, int i, const char* range_error) {
    return rounded_int32(scalar_arg(a, i), range_error ? range_error : msg::argument_out_of_range);
}

matrix_view matrix_arg(const command_args& a, int i) {
    const host_arg& h = a[i];
    if (h.type == host_arg::kind::other) throw host_error(msg::argument_not_matrix);
    matrix_view v;
    v.rows = h.rows;
    v.cols = h.cols;
    v.data = h.count() ? h.data : nullptr;
    return v;
}

point3 point_arg(const command_args& a, int i, const char* error_text) {
    const matrix_view v = matrix_arg(a, i);
    if (v.count() < 3) throw host_error(error_text);
    return point3{v[0], v[1], v[2]};
}

}  // namespace ekvara
