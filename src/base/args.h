// Reading a command's host arguments. Every read is checked against the argument's real size;
// a failed check ends the command with a host error before anything has changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/host.h"
#include "base/point3.h"

namespace ekvara {

// A read-only column-major view of a host matrix. Callers check rows and cols against what
// they read before reading (the commands' own shape checks do this).
struct matrix_view {
    const double* data = nullptr;
    std::size_t rows = 0;
    std::size_t cols = 0;

    std::size_t count() const { return rows * cols; }
    bool empty() const { return rows == 0 || cols == 0; }
    double operator()(std::size_t r, std::size_t c) const { return data[r + c * rows]; }
    double operator[](std::size_t k) const { return data[k]; }
};

// Ends the command with "Internal Error 5: Too few parameters to <wording>" when
// a.nrhs < minimum (the count includes the code).
void require_args(const command_args& a, int minimum, const char* wording);

// The first value of argument i; "Error: Argument is empty or not numeric" if it has none.
double scalar_arg(const command_args& a, int i);

// floor(value + 0.5) of argument i as a 32-bit integer; NaN, infinite or out of range:
// "Error: Argument out of range" (or the given text).
int32_t int_arg(const command_args& a, int i, const char* range_error = nullptr);

// Argument i as a matrix of doubles (possibly empty); cells and structs:
// "Error: Argument is not a real double matrix".
matrix_view matrix_arg(const command_args& a, int i);

// The first three values of argument i as a point; fewer than three values: error_text.
point3 point_arg(const command_args& a, int i, const char* error_text);

}  // namespace ekvara
