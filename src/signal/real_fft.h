// The discrete Fourier transform of a real sequence of power-of-two length, in place, in the
// packed layout the simulator keeps spectra in:
//   x[0] = X(0), x[1] = X(N/2) (both real), x[2k] = Re X(k), x[2k+1] = Im X(k), k = 1 .. N/2-1,
// with the positive exponent X(k) = sum_j x_j exp(+2 pi i j k / N).
#pragma once

#include <cstddef>

namespace ekvara {

// Replaces the N real samples at x by their packed spectrum. N is a power of two, at least 4.
// No allocation; the caller owns x.
void real_fft_forward(double* x, std::size_t N);

// The inverse of real_fft_forward without normalisation: a packed spectrum of the sequence x
// becomes N/2 times x. N is a power of two, at least 4.
void real_fft_inverse(double* x, std::size_t N);

}  // namespace ekvara
