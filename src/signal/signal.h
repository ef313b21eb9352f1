// Sampled signals with an integer start sample on the global time axis, their allocation and
// byte accounting, and the arithmetic the field calculation is built on.
//
// Sample k of a signal lies at time (start + k)/fs. Every signal is made by new_signal and
// released through its signal_ptr, which keeps sim_state's accounting right on every path,
// error paths included. An absent signal (no response at a point) is a null signal_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/sim_state.h"

namespace ekvara {

struct signal;

// Releases a signal: bytes_in_use -= bytes, the debug line, then the storage (kept for the
// thread's next signals while a reuse scope is open there, signal_reuse.h).
struct signal_release {
    void operator()(signal* s) const;
};
using signal_ptr = std::unique_ptr<signal, signal_release>;

struct signal {
    int32_t start = 0;        // index of the first sample on the global axis
    double fs = 0.0;          // sampling frequency of the samples, Hz
    int32_t n = 0;            // samples in use
    std::vector<double> data; // at least n samples
    int32_t serial = 0;       // allocation serial number
    int64_t bytes = 0;        // accounted size, 8 n + 28 with n as allocated
    sim_state* owner = nullptr;  // whose accounting this signal is in
};

// A new zero-filled signal of n samples from `start`, with fs = st.fs. Prints the debug
// allocation lines. n < 1, a size beyond what can be accounted (8 n + 28 above 2^31 - 1) or
// failed storage prints the three allocation-failure lines and throws
// "Error: Not possible to allocate storage for signal". A start outside 32 bits throws the
// field-calculation index error.
signal_ptr new_signal(sim_state& st, int64_t n, int64_t start);

// Whether new_signal takes n samples at all (it refuses larger signals before asking for
// memory).
bool storable_samples(int64_t n);

// The record of a signal of n samples from `start` without their storage: the debug lines,
// serial number, accounted bytes and failures of new_signal, for working signals whose
// samples a calculation keeps elsewhere. Its data stay empty.
signal_ptr new_signal_record(sim_state& st, int64_t n, int64_t start);

// Adds s into acc, sample by sample at their positions. When s reaches outside acc, acc is
// replaced by a zero signal that covers both (acc's samples copied in) and released. Returns
// the accumulator; s stays with the caller. A null acc yields a copy of s.
signal_ptr add_signal(sim_state& st, signal_ptr acc, const signal& s);

// Adds s into the running sum: the first signal becomes the sum, each later one is added into
// it (add_signal) and released. An absent s adds nothing.
void accumulate(sim_state& st, signal_ptr& sum, signal_ptr s);

// Linear convolution of the samples, no scaling: a.n + b.n - 1 samples from a.start + b.start.
signal_ptr convolve_direct(sim_state& st, const signal& a, const signal& b);

// Every d-th sample of scale * (a * b), on the grid of multiples of d of the global axis:
// start = ceil((a.start + b.start)/d), (a.n + b.n - 1)/d + 1 samples, fs = st.fs/d.
// d < 1 throws "Error: Argument out of range".
signal_ptr convolve_decimated(sim_state& st, const signal& a, const signal& b, int32_t d, double scale);

// The smallest power of two >= max(p, q), at least 4. Results above 2^30 cannot be
// allocated: the allocation-failure error.
int64_t next_pow2(sim_state& st, int64_t p, int64_t q);
// Whether next_pow2 can give a transform of at least n samples.
bool transform_length_possible(int64_t n);

// The packed real spectrum of s zero-padded to N samples (N a power of two, >= 4):
// [X0, X(N/2), Re X1, Im X1, ..., Re X(N/2-1), Im X(N/2-1)], Xk = sum_j x_j exp(+2 pi i j k / N).
// start = s.start. N not such a power of two, or shorter than s, throws the index error.
signal_ptr signal_spectrum(sim_state& st, const signal& s, int64_t N);

// Product of two packed spectra times 1/fs; with different lengths pair k of the shorter
// meets pair k*r of the longer (r the length ratio). start = A.start + B.start.
signal_ptr multiply_spectra(sim_state& st, const signal& A, const signal& B);

// Turns the packed spectrum C in place into its time signal (inverse transform, times 2/N)
// and sets n = m; storage and accounted bytes keep the full length. m outside 1 .. N throws
// the index error.
signal_ptr spectrum_to_signal(sim_state& st, signal_ptr C, int32_t m);

// Where a signal lies on the global axis: n samples from `start` (n = 0: absent).
struct signal_span {
    int64_t start = 0;
    int64_t n = 0;
};

// The span of s (absent: none).
signal_span signal_span_of(const signal* s);

// The span of the convolution of signals of spans a and b (convolve_signals,
// convolve_with_spectrum, convolve_with_kept): a.n + b.n - 1 samples from a.start + b.start;
// with one of them absent the other's span; both absent, none. A calculation that needs the
// span before the convolution is made takes it from here.
signal_span convolution_span(signal_span a, signal_span b);

// Where convolve_decimated puts the samples of a and b's convolution (both present, d >= 1):
// the first one's index on the decimated axis and the count.
signal_span decimated_convolution_span(signal_span a, signal_span b, int32_t d);

// The sampled convolution integral of a and b, (a * b)/fs, through the transform. With one of
// them absent: a zero signal of the other's n and start. Both absent: absent. a == b takes
// the self-convolution path.
signal_ptr convolve_signals(sim_state& st, const signal* a, const signal* b);

// As convolve_signals, with `kept` holding a spectrum of b between calls. A null `kept` or one
// shorter than a.n + b.n is replaced by a fresh spectrum of b.
signal_ptr convolve_with_spectrum(sim_state& st, const signal* a, const signal* b, signal_ptr& kept);

// As convolve_with_spectrum with a kept spectrum of b that is only read, so that several
// calculations can share it: kept.n must be at least a.n + b.n (the index error otherwise).
signal_ptr convolve_with_kept(sim_state& st, const signal& a, const signal& b, const signal& kept);

// Drops the storage of s beyond its n samples in use (a transform result keeps the transform's
// full length, a reused signal the storage it came with); its accounted bytes stay as they
// are. For signals kept a while, in numbers.
void trim_storage(signal& s);

// Hands the memory of released signals back to the system. The allocator otherwise keeps
// freed blocks for later use, so that a process that has released many signals while it
// fills a large result holds both at once.
void return_released_storage();

// Hands the memory pages that lie wholly inside the samples of s back to the system, leaving
// s's samples undefined (zero where read again): for a signal whose samples have been copied
// out and that is about to be released. The allocator would otherwise keep the freed block for
// later use, so that a process that releases many signals while it fills a large result with
// fresh pages holds both at once. Any thread may do it for any signal.
void give_back_pages(signal& s);

// The same for `count` values from p, of any storage the caller owns.
void give_back_pages(double* p, std::size_t count);

// Takes s out of its owner's accounting (the owner's bytes_in_use drops by its bytes), so that
// its release accounts and prints nothing and any thread may release it; adopt_signal brings
// it into an accounting again. Runs on the thread that uses the owner. A null s is left alone.
void detach_signal(signal_ptr& s);

// Moves s, made in another state's accounting, into to's: its bytes leave the old owner's
// bytes_in_use and join to's, and it takes the next serial of to. Prints nothing; the old
// owner must not be in use elsewhere at the time. A null s is left alone.
void adopt_signal(sim_state& to, signal_ptr& s);

}  // namespace ekvara
