/*
 * Throwing conversions that round or truncate while still in double and cast only after the range
 * test, since casting an unrepresentable double is undefined.
 */
#include "base/convert.h"

#include "base/host.h"
#include "base/messages.h"

namespace ekvara {

int32_t rounded_int32(double x, const char* error_text) {
    const double r = round_half_up(x);
    if (!fits_int32(r)) throw host_error(error_text);
    return static_cast<int32_t>(r);
}

int32_t truncated_int32(double x, const char* error_text) {
    // For example, 2147483647.9 becomes 2147483647 and fits.
    const double t = std::trunc(x);
    if (!fits_int32(t)) throw host_error(error_text);
    return static_cast<int32_t>(t);
}

void fail_index_out_of_range() { throw host_error(msg::index_out_of_range); }

}  // namespace ekvara
