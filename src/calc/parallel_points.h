// Running the per-point work of a calculation on several threads: the calling thread and the
// simulator's kept helpers (helper_team). Each member computes in its own worker state, made
// for the calculation (the calculation's settings,
// its own signal accounting, a print channel that records), so that nothing a thread does
// touches the caller's state. Signals handed from one thread to another travel detached from
// every accounting (detach_signal); the calling thread joins them to its own (adopt_signal)
// or releases them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"
#include "base/sim_state.h"
#include "calc/point_response.h"

namespace ekvara {

// The threads a loop over `items` points should use: 1 (the plain loop on the calling thread)
// with debug output on (its lines must come in order), with worker_threads at 1, or with too
// few points to share; worker_threads otherwise.
int point_threads(const sim_state& st, int64_t items);

// A state with the calculation settings of `from` (medium, attenuation, timing, calc_kind),
// no debug output, no host (what it prints goes nowhere) and its own zero accounting.
void copy_settings(sim_state& to, const sim_state& from);

// The print channel of a worker state. What a point prints (integration reports) is kept
// with the point, so that the calling thread shows it where one thread would print it.
struct print_recorder final : host {
    std::string text;
    void print(const std::string& s) override { text += s; }
    void eval(const std::string&) override {}
    long long clock_seconds() override { return 0; }
    double* create_result(int, std::size_t, std::size_t) override;
};

// The threads of one calculation for the calling state `st`: the calling thread as member 0
// and st's kept helpers, made threads - 1 strong (fewer where the system refuses some). One
// worker state, point scratch and print recorder per member, for this calculation. Every
// signal made in a worker state must be released, detached or adopted before they go.
// A member writes its state's accounting at every signal it makes or releases and its
// scratch at every element, so each member's state and scratch lie on cache lines of their
// own: shared with a neighbour, each write would take the line from the other core. Each
// member's scratch is freed by that member's thread when the workers go, all at once.
struct point_workers {
    point_workers(simulator& st, int threads);
    ~point_workers();
    point_workers(const point_workers&) = delete;
    point_workers& operator=(const point_workers&) = delete;

    const sim_state& caller;  // where recorded text is shown
    std::vector<sim_state*> states;
    std::vector<point_scratch> scratch;
    std::vector<print_recorder*> recorders;

    // Runs body(w) on every member at once (w = 0 on the calling thread) and returns when all
    // have returned. body must not throw.
    void run(const std::function<void(int)>& body);

  private:
    struct alignas(128) member {
        sim_state state;
        print_recorder recorder;
    };
    std::vector<std::unique_ptr<member>> members_;
    helper_team& crew_;
};

// How the items of a loop went.
struct point_outcome {
    std::vector<char> failed;     // 1 for an item that threw
    std::vector<int64_t> allocs;  // signals each item allocated in its worker state
    int64_t first_failed = 0;     // the first failed item; the item count when none failed
    // What the items that succeeded printed, by item, until shown. Few items print, so
    // only those have an entry.
    std::map<int64_t, std::string> printed;

    // Signals allocated by items 0 .. end-1.
    int64_t allocs_before(int64_t end) const;
    // Prints through st's channel what item i printed in its worker, once.
    void show_printed(const sim_state& st, int64_t i);
};

// Calls item(w, i) for every i < count on the team, handed out one at a time in increasing
// order (costs differ from point to point; which member computes an item does not matter to
// its result); w names the member whose worker state and scratch the item uses. A throwing
// item is recorded as failed (what it printed is dropped) and no item after it is started: the
// caller redoes it on its own state, which prints and reports what one thread would. `in_order`,
// when given, is called on the calling thread as in_order(i, allocs[i]) for i = 0, 1, ... as
// soon as items 0 .. i have all finished, up to the first failed one (progress reports, sums
// in point order), each right after what item i printed is shown through the team's caller;
// if it throws, no further item starts and the exception propagates once the team is idle.
// Without `in_order` the printed text stays in the outcome for the caller to show. Signals an
// item leaves for others must be detached.
using in_order_step = std::function<void(int64_t, int64_t)>;
point_outcome for_each_point(point_workers& team, int64_t count,
                             const std::function<void(int, int64_t)>& item,
                             const in_order_step& in_order = nullptr);

// The kept pulse spectrum of a loop whose items are convolved with `pulse`, planned on the
// calling thread in item order: which spectrum each item uses. It starts as S (made at the
// first item that uses one, of next_pow2(total), when S is absent) and is replaced by one of
// next_pow2(need) wherever an item needs more than it has: exactly where the plain loop
// replaces it. New spectra are made in `spectra`, a state aside that never prints.
struct spectrum_use {
    int64_t total = 0;  // samples of the convolution; 0 for an item that uses no spectrum
    int64_t need = 0;   // samples the kept spectrum must have for it
};
struct kept_spectra {
    std::vector<signal_ptr> made;       // the kept spectrum item i leaves behind, if new
    std::vector<int64_t> made_count;    // spectra allocated for item i
    std::vector<const signal*> kept;    // the spectrum item i is convolved with
    std::size_t ready = 0;              // items before the first failed one
};
kept_spectra plan_kept_spectra(sim_state& spectra, const signal& pulse, const signal* S,
                               const std::vector<spectrum_use>& uses, std::size_t ready);

// The uses of responses d[i] (absent: none) convolved with `pulse`, with the attenuated
// length where st has attenuation on, for the items before `ready`. An item whose length is
// out of range lowers `ready` to it: the plain loop fails there.
std::vector<spectrum_use> pulse_uses(const sim_state& st, const signal& pulse,
                                     const std::vector<signal_ptr>& d, std::size_t& ready);
// The same for responses given by their spans (n = 0: absent).
std::vector<spectrum_use> pulse_uses(const sim_state& st, const signal& pulse,
                                     const std::vector<signal_span>& d, std::size_t& ready);

// The kept spectrum after items 0 .. end-1: the last one made for them replaces S and joins
// st's accounting (adopt_signal, which takes a serial: returns 1 then, else 0); the other
// spectra made are released.
int keep_planned_spectrum(sim_state& st, kept_spectra& plan, std::size_t end, signal_ptr& S);

// Advances st's serial count by n, as n signals allocated elsewhere on its behalf would.
void count_signals(sim_state& st, int64_t n);

// Where a parallel loop hands over to the plain loop part-way: the `allocated` signals made
// for the items before that point count in st, and the signals the plain loop holds there
// (`held`, made elsewhere and detached) join st's accounting, as if st had made them.
void take_signals(sim_state& st, std::vector<signal_ptr>& held, int64_t allocated);

}  // namespace ekvara
