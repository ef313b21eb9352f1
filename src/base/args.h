// Reading a command's host arguments. Every read is checked against the argument's real size;
// a failed check ends the command with a host error before anything has changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The readers below end the command with a host error before anything has changed. Their
// texts name the command and the argument (its m-file name, from the dispatch):
//   a value of a class other than a real numeric array (char, cell, struct, complex, sparse):
//     "Error: <command>: <argument> must be a real number or matrix, not <class>"
//   an empty argument where a value is read: "Error: Argument is empty or not numeric"
//   a NaN or an infinity where a finite value is read: "Error: <command>: <argument> must be
//   finite (no NaN or Inf)"
// Logical and integer classes are numbers: the adapters hand them over as doubles.

// The first value of argument i, taken as it is (handles, option values, the sampling
// frequency: any number).
double scalar_arg(const command_args& a, int i);

// The first value of argument i, which must be finite: a length, time, angle or step.
double finite_scalar_arg(const command_args& a, int i);

// floor(value + 0.5) of argument i as a 32-bit integer. NaN, infinite or outside 32 bits:
// range_error when given, else "Error: Argument out of range: <command>: <argument> must be
// an integer from -2147483648 to 2147483647".
int32_t int_arg(const command_args& a, int i, const char* range_error = nullptr);

// Argument i as a matrix of doubles (possibly empty), its values taken as they are; the
// command checks them itself.
matrix_view matrix_arg(const command_args& a, int i);

// Argument i as a matrix of doubles (possibly empty) whose every value is finite: signals,
// weights, times, delays, points, amplitudes.
matrix_view finite_matrix_arg(const command_args& a, int i);

// The first three values of argument i as a point; fewer than three values: error_text;
// a value that is not finite: the finiteness error above.
point3 point_arg(const command_args& a, int i, const char* error_text);

// Ends the command with "Error: <command>: <argument> <rule>".
[[noreturn]] void refuse_argument(const command_args& a, int i, const std::string& rule);

}  // namespace ekvara
