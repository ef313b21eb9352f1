// Checked conversions from doubles to the integers the simulator counts with. A value that is
// NaN, infinite or outside 32 bits never reaches an integer conversion: the caller names the
// error text it fails with.
#pragma once

#include <cmath>
#include <cstdint>

namespace ekvara {

// Half-up rounding, floor(x + 0.5): 2.5 -> 3, -2.5 -> -2 (std::round would give -3).
inline double round_half_up(double x) { return std::floor(x + 0.5); }

// True when x is finite and x lies in the 32-bit signed range.
inline bool fits_int32(double x) {
    return std::isfinite(x) && x >= -2147483648.0 && x <= 2147483647.0;
}

// floor(x + 0.5) as a 32-bit integer; throws host_error(error_text) when it does not fit.
int32_t rounded_int32(double x, const char* error_text);

// x truncated towards zero as a 32-bit integer; throws host_error(error_text) when it does not fit.
int32_t truncated_int32(double x, const char* error_text);

// Throws the field-calculation index error (out of line: the per-sample checks stay small).
[[noreturn]] void fail_index_out_of_range();

// The sample index floor(t * fs) of a time on the global grid; throws the field-calculation
// index error when it is not finite or outside 32 bits.
inline int32_t sample_index(double t, double fs) {
    const double s = std::floor(t * fs);
    if (!fits_int32(s)) fail_index_out_of_range();
    return static_cast<int32_t>(s);
}

// Stores a rounded host value in one of the 16-bit flags by explicit narrowing (the value is
// taken modulo 2^16, as a 16-bit field keeps it).
inline int16_t narrow_int16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace ekvara
