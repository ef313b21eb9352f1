// Running the per-point work of a field calculation on several threads. Each thread computes
// in its own worker state (the calculation's settings, its own signal accounting, no host),
// so that nothing a thread does touches the caller's state; finished signals are moved into
// the caller's accounting in point order on the calling thread (adopt_signal).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/sim_state.h"
#include "calc/point_response.h"

namespace ekvara {

// The threads a loop over `items` points should use: 1 (the plain loop on the calling thread)
// with debug output on (its lines must come in order), with worker_threads at 1, or with too
// few points to share; worker_threads otherwise.
int point_threads(const sim_state& st, int64_t items);

// Points per chunk of a parallel loop on `threads` threads: enough per thread to outweigh the
// start of the threads, few enough to keep the chunk's signals small.
int64_t chunk_points(int threads);

// One worker state and point scratch per thread, for the lifetime of a calculation. Every
// signal made in a worker state must be released or adopted before the set goes.
struct point_workers {
    point_workers(const sim_state& st, int threads);
    std::vector<std::unique_ptr<sim_state>> states;
    std::vector<point_scratch> scratch;
};

// A state with the calculation settings of `from` (medium, attenuation, timing, calc_kind),
// no debug output, no host and its own zero accounting; a print in it throws
// print_needs_caller, which makes the point fail there and be redone by the caller.
void copy_settings(sim_state& to, const sim_state& from);

// Calls item(w, i) for every i < count, spread over `threads` threads (the calling thread is
// one of them); w < threads names the worker whose state and scratch the item may use. A
// throwing item is recorded as failed[i] = 1 (failed is resized to count, 0 elsewhere) and
// the others go on: the caller redoes a failed item on its own state to report it. allocs[i]
// receives the signals the item allocated in its worker state.
void for_each_point(point_workers& workers, int threads, int64_t count,
                    const std::function<void(int, int64_t)>& item, std::vector<char>& failed,
                    std::vector<int64_t>& allocs);

// Step (B) of a chunk whose responses d[i] are convolved with `pulse` through a kept
// spectrum: on the calling thread, in point order, the spectrum each point uses. It starts as
// S (made at the first point with a response when S is absent) and grows exactly where the
// sequential loop grows it: to the attenuated length with frequency-dependent attenuation,
// else to d.n + pulse.n. New spectra are made in `spectra`, a state aside that never prints.
struct kept_spectra {
    std::vector<signal_ptr> made;       // the kept spectrum point i leaves behind, if new
    std::vector<int64_t> made_count;    // spectra allocated for point i
    std::vector<const signal*> kept;    // the spectrum point i is convolved with
    std::size_t ready = 0;              // points before the first failed one
};
kept_spectra plan_kept_spectra(const sim_state& st, sim_state& spectra, const signal& pulse,
                               const signal* S, const std::vector<signal_ptr>& d,
                               const std::vector<char>& failed);

// Advances st's serial count by n, as n signals allocated elsewhere on its behalf would.
void count_signals(sim_state& st, int64_t n);

}  // namespace ekvara
