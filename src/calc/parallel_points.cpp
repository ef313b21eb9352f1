#include "calc/parallel_points.h"

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

#include "calc/attenuation.h"

namespace ekvara {

int point_threads(const sim_state& st, int64_t items) {
    const int threads = st.worker_threads < 1 ? 1 : (st.worker_threads > 64 ? 64 : st.worker_threads);
    if (st.debug || threads == 1 || items < 4 * static_cast<int64_t>(threads)) return 1;
    return threads;
}

int64_t chunk_points(int threads) { return 32 * static_cast<int64_t>(threads); }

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
    to.debug = 0;
    to.show_times = 0;
    to.quiet = 1;
    to.worker_threads = 1;
    to.io = nullptr;
    // What a point prints (integration reports) must come out in point order: such a point
    // is redone on the calling thread.
    to.redo_on_print = 1;
}

point_workers::point_workers(const sim_state& st, int threads)
    : scratch(static_cast<std::size_t>(threads)) {
    for (int w = 0; w < threads; ++w) {
        states.push_back(std::make_unique<sim_state>());
        copy_settings(*states.back(), st);
    }
}

void for_each_point(point_workers& workers, int threads, int64_t count,
                    const std::function<void(int, int64_t)>& item, std::vector<char>& failed,
                    std::vector<int64_t>& allocs) {
    failed.assign(static_cast<std::size_t>(count), 0);
    allocs.assign(static_cast<std::size_t>(count), 0);
    // Items are handed out one at a time: their costs differ from point to point. Which thread
    // computes an item does not matter to its result.
    std::atomic<int64_t> next{0};
    auto run = [&](int w) {
        sim_state& ws = *workers.states[static_cast<std::size_t>(w)];
        for (int64_t i = next++; i < count; i = next++) {
            const uint32_t before = static_cast<uint32_t>(ws.signal_count);
            try {
                item(w, i);
            } catch (...) {
                failed[static_cast<std::size_t>(i)] = 1;
            }
            allocs[static_cast<std::size_t>(i)] = static_cast<uint32_t>(ws.signal_count) - before;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    // A thread the system refuses only leaves more items to the others.
    for (int w = 1; w < threads; ++w) {
        try {
            pool.emplace_back(run, w);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
    for (std::thread& t : pool) t.join();
}

kept_spectra plan_kept_spectra(const sim_state& st, sim_state& spectra, const signal& pulse,
                               const signal* S, const std::vector<signal_ptr>& d,
                               const std::vector<char>& failed) {
    const std::size_t n = d.size();
    kept_spectra plan;
    plan.made.resize(n);
    plan.made_count.assign(n, 0);
    plan.kept.assign(n, nullptr);
    plan.ready = n;
    const signal* current = S;
    for (std::size_t i = 0; i < n; ++i) {
        if (failed[i]) {
            plan.ready = i;
            break;
        }
        if (!d[i]) continue;
        const uint32_t before = static_cast<uint32_t>(spectra.signal_count);
        try {
            const int64_t total_i = int64_t{d[i]->n} + pulse.n;
            if (!current) {
                plan.made[i] = signal_spectrum(spectra, pulse, next_pow2(spectra, total_i, 0));
                current = plan.made[i].get();
            }
            const int64_t need = st.use_att ? attenuated_length(st, pulse, d[i]->start, d[i]->n, 0) : total_i;
            if (current->n < need) {
                plan.made[i] = signal_spectrum(spectra, pulse, next_pow2(spectra, need, 0));
                current = plan.made[i].get();
            }
        } catch (...) {
            plan.ready = i;
            break;
        }
        plan.made_count[i] = static_cast<uint32_t>(spectra.signal_count) - before;
        plan.kept[i] = current;
    }
    return plan;
}

void count_signals(sim_state& st, int64_t n) {
    st.signal_count = static_cast<int32_t>(static_cast<uint32_t>(st.signal_count) + static_cast<uint32_t>(n));
}

}  // namespace ekvara
