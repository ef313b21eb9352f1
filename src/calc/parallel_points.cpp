/*
 * Spreads numbered items over a crew of threads so that what the caller sees up to the first
 * failure matches a serial loop. Each member of point_workers has its own state, copied from the
 * caller's, with its own recorder and scratch. In for_each_point the members draw item numbers
 * from one counter and note failures, signal counts and printed text by item, while the calling
 * thread passes finished items on in order. The remaining functions plan the pulse spectra of a
 * loop and bring the caller's signal count and ownership up to date afterwards.
 */
#include "calc/parallel_points.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/print.h"
#include "base/thread_count.h"
#include "calc/attenuation.h"
#include "signal/signal_reuse.h"

namespace ekvara {

// The setting is clamped to 1..max_worker_threads, and the team is used only with at least four
// items per thread: 4 threads need 16 items, and 15 run on one thread. Debugging also forces one
// thread.
int point_threads(const sim_state& st, int64_t items) {
    const int threads = st.worker_threads < 1 ? 1
                        : (st.worker_threads > max_worker_threads ? max_worker_threads : st.worker_threads);
    if (st.debug || threads == 1 || items < 4 * static_cast<int64_t>(threads)) return 1;
    return threads;
}

void copy_settings(sim_state& to, const sim_state& from) {
    to.use_rectangles = from.use_rectangles;
    to.use_triangles = from.use_triangles;
    to.use_lines = from.use_lines;
    to.accurate_time_calc = from.accurate_time_calc;
    to.c = from.c;
    to.fs = from.fs;
    to.use_att = from.use_att;
    to.att = from.att;
    to.freq_att = from.freq_att;
    to.att_f0 = from.att_f0;
    to.disp_ref = from.disp_ref;
    to.initialised = from.initialised;
    to.calc_kind = from.calc_kind;
    // From here on the worker differs from the caller: it stays quiet, and one worker thread makes
    // point_threads return 1 for any loop started from it. io is null until point_workers sets the
    // recorder.
    to.debug = 0;
    to.show_times = 0;
    to.quiet = 1;
    to.worker_threads = 1;
    to.io = nullptr;
}

double* print_recorder::create_result(int, std::size_t, std::size_t) {
    throw std::logic_error("a worker state makes no results");
}

point_workers::point_workers(simulator& st, int threads) : caller(st), crew_(st.helpers) {
    // The team's size follows what ensure returns, not the number asked for; the 1 is the calling
    // thread, which runs as member 0.
    const int members = 1 + crew_.ensure(threads - 1);
    scratch.resize(static_cast<std::size_t>(members));
    for (int w = 0; w < members; ++w) {
        // Each member is allocated separately, so the pointers stored in states and recorders stay
        // valid while members_ grows.
        members_.push_back(std::make_unique<member>());
        member& m = *members_.back();
        copy_settings(m.state, st);
        m.state.io = &m.recorder;
        states.push_back(&m.state);
        recorders.push_back(&m.recorder);
    }
}

point_workers::~point_workers() {
    // A member's scratch holds the few hundred blocks it made at its first point; released
    // by one thread, each would wait for the lock of the maker's part of the allocator.
    crew_.run([&](int w) {
        if (static_cast<std::size_t>(w) < scratch.size()) scratch[static_cast<std::size_t>(w)] = point_scratch{};
    });
}

void point_workers::run(const std::function<void(int)>& body) {
    // Each member's released signals serve its next ones during the run, and no longer.
    crew_.run([&](int w) {
        const signal_reuse reuse;
        body(w);
    });
}

// Item `end` itself is left out, so passing first_failed excludes what the failing item allocated.
int64_t point_outcome::allocs_before(int64_t end) const {
    int64_t n = 0;
    for (int64_t i = 0; i < end; ++i) n += allocs[static_cast<std::size_t>(i)];
    return n;
}

void point_outcome::show_printed(const sim_state& st, int64_t i) {
    const auto it = printed.find(i);
    if (it == printed.end()) return;
    // The text goes through "%s" because it may itself contain percent signs; erasing it
    // afterwards means it is shown once.
    host_printf(st, "%s", it->second.c_str());
    printed.erase(it);
}

point_outcome for_each_point(point_workers& team, int64_t count,
                             const std::function<void(int, int64_t)>& item,
                             const in_order_step& in_order) {
    point_outcome out;
    const std::size_t n = static_cast<std::size_t>(count);
    out.failed.assign(n, 0);
    out.allocs.assign(n, 0);
    std::unique_ptr<std::atomic<char>[]> finished(new std::atomic<char>[n]());
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> stop_at{count};  // no item from here on is started
    int64_t reported = 0;                 // items handed to in_order (calling thread only)
    std::exception_ptr in_order_failure;
    // out.printed gains entries while the calling thread shows and removes others.
    std::mutex printed_lock;
    std::atomic<bool> any_printed{false};

    // Lowers stop_at to i unless it is already lower. A failed exchange reloads `seen`, so the
    // loop ends as soon as another member has set a smaller limit.
    auto stop_before = [&](int64_t i) {
        int64_t seen = stop_at.load();
        while (i < seen && !stop_at.compare_exchange_weak(seen, i)) {
        }
    };
    auto report_finished = [&] {
        // Stops at the first item that is unfinished or failed, so nothing after a gap is reported
        // early. The acquire load pairs with the release store in the body, which makes failed and
        // allocs readable here without a lock.
        while (reported < count && finished[static_cast<std::size_t>(reported)].load(std::memory_order_acquire) &&
               !out.failed[static_cast<std::size_t>(reported)])
        {
            if (any_printed.load(std::memory_order_acquire)) {
                std::lock_guard<std::mutex> hold(printed_lock);
                out.show_printed(team.caller, reported);
            }
            in_order(reported, out.allocs[static_cast<std::size_t>(reported)]);
            ++reported;
        }
    };
    const std::function<void(int)> body = [&](int w) {
        sim_state& ws = *team.states[static_cast<std::size_t>(w)];
        print_recorder& recorder = *team.recorders[static_cast<std::size_t>(w)];
        // Numbers are handed out in increasing order, so every item below a failing one has
        // already been drawn. If item 7 fails, stop_at becomes 8: a member drawing 9 leaves, while
        // item 5, still running, completes.
        for (int64_t i = next++; i < count && i < stop_at.load(); i = next++) {
            const std::size_t k = static_cast<std::size_t>(i);
            // The counter is compared as unsigned, so the difference stays right when it wraps
            // during the item.
            const uint32_t before = static_cast<uint32_t>(ws.signal_count);
            recorder.text.clear();
            try {
                item(w, i);
                // An item that throws skips this, so its text is not kept and the next clear
                // discards it.
                if (!recorder.text.empty()) {
                    std::lock_guard<std::mutex> hold(printed_lock);
                    out.printed[i] = std::move(recorder.text);
                    any_printed.store(true, std::memory_order_release);
                }
            } catch (...) {
                out.failed[k] = 1;
                stop_before(i + 1);
            }
            out.allocs[k] = static_cast<uint32_t>(ws.signal_count) - before;
            // Set last: whoever sees this flag also sees the item's failure mark, count and text.
            finished[k].store(1, std::memory_order_release);
            // Only the calling thread reports, so in_order may use the caller's state without a
            // lock. Once in_order has thrown it is not called again, and no further items start.
            if (w == 0 && in_order && !in_order_failure) {
                try {
                    report_finished();
                } catch (...) {
                    in_order_failure = std::current_exception();
                    stop_before(0);
                }
            }
        }
    };
    team.run(body);
    if (in_order_failure) std::rethrow_exception(in_order_failure);
    // Other members may finish items after member 0's last report; those are passed on here.
    if (in_order) report_finished();
    out.first_failed = count;
    for (std::size_t k = 0; k < n; ++k) {
        if (out.failed[k]) {
            out.first_failed = static_cast<int64_t>(k);
            break;
        }
    }
    return out;
}

// Walks the uses in order and makes a new spectrum only when the current one is too short: one of
// length 2048 serves needs of 2000 and 1024, but 3000 makes another. Entries of `kept` borrow from
// `made` or from S, so both must outlive their use.
kept_spectra plan_kept_spectra(sim_state& spectra, const signal& pulse, const signal* S,
                               const std::vector<spectrum_use>& uses, std::size_t ready) {
    const std::size_t n = uses.size();
    kept_spectra plan;
    plan.made.resize(n);
    plan.made_count.assign(n, 0);
    plan.kept.assign(n, nullptr);
    plan.ready = ready;
    const signal* current = S;
    for (std::size_t i = 0; i < ready; ++i) {
        const spectrum_use& u = uses[i];
        if (u.total == 0) continue;
        const uint32_t before = static_cast<uint32_t>(spectra.signal_count);
        try {
            if (!current) {
                plan.made[i] = signal_spectrum(spectra, pulse, next_pow2(spectra, u.total, 0));
                current = plan.made[i].get();
            }
            // The first spectrum is sized by total and may still be shorter than need. The longer
            // one then replaces it in made[i], while made_count[i] covers the allocations of both.
            if (current->n < u.need) {
                plan.made[i] = signal_spectrum(spectra, pulse, next_pow2(spectra, u.need, 0));
                current = plan.made[i].get();
            }
        } catch (...) {
            // Items before i keep their spectra; the caller has to treat i and later ones as
            // unplanned.
            plan.ready = i;
            break;
        }
        plan.made_count[i] = static_cast<uint32_t>(spectra.signal_count) - before;
        plan.kept[i] = current;
    }
    return plan;
}

std::vector<spectrum_use> pulse_uses(const sim_state& st, const signal& pulse,
                                     const std::vector<signal_ptr>& d, std::size_t& ready) {
    std::vector<signal_span> spans(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) spans[i] = signal_span_of(d[i].get());
    return pulse_uses(st, pulse, spans, ready);
}

// `ready` is both input and output: it drops to the first item whose length cannot be found. An
// absent signal keeps total 0, which plan_kept_spectra skips. With 300 samples and a pulse of 100,
// total is 400, and need is the same without attenuation.
std::vector<spectrum_use> pulse_uses(const sim_state& st, const signal& pulse,
                                     const std::vector<signal_span>& d, std::size_t& ready) {
    std::vector<spectrum_use> uses(d.size());
    for (std::size_t i = 0; i < ready; ++i) {
        if (d[i].n == 0) continue;
        uses[i].total = d[i].n + pulse.n;
        try {
            uses[i].need = st.use_att ? attenuated_length(st, pulse, d[i].start, d[i].n, 0) : uses[i].total;
        } catch (...) {
            ready = i;
            break;
        }
    }
    return uses;
}

// Leaves in S the spectrum a serial loop would hold on reaching `end`. With spectra made at items
// 0 and 5, end = 4 adopts that of item 0, and end = 0 leaves S alone and returns 0. The others are
// released, so plan.kept must not be used afterwards.
int keep_planned_spectrum(sim_state& st, kept_spectra& plan, std::size_t end, signal_ptr& S) {
    int adopted = 0;
    for (std::size_t i = end; i-- > 0;) {
        if (!plan.made[i]) continue;
        S.reset();
        adopt_signal(st, plan.made[i]);
        S = std::move(plan.made[i]);
        adopted = 1;
        break;
    }
    for (signal_ptr& s : plan.made) s.reset();
    return adopted;
}

void count_signals(sim_state& st, int64_t n) {
    // Unsigned arithmetic wraps instead of overflowing and also accepts a negative n: -1 lowers
    // the count by one.
    st.signal_count = static_cast<int32_t>(static_cast<uint32_t>(st.signal_count) + static_cast<uint64_t>(n));
}

void take_signals(sim_state& st, std::vector<signal_ptr>& held, int64_t allocated) {
    int64_t present = 0;
    for (const signal_ptr& s : held) present += s ? 1 : 0;
    // With 10 allocated and 3 still held, 7 are added here and 3 by adoption.
    count_signals(st, allocated - present);  // adoption counts each held signal itself
    for (signal_ptr& s : held) adopt_signal(st, s);
}

}  // namespace ekvara
