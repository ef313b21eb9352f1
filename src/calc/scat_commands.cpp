// The received signal of a scatterer phantom, summed over the receiving aperture (calc_scat).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/print.h"
#include "calc/attenuation.h"
#include "calc/calc_commands.h"
#include "calc/calc_common.h"
#include "calc/parallel_points.h"
#include "calc/point_response.h"
#include "calc/progress.h"
#include "calc/scat_common.h"
#include "signal/signal.h"

namespace ekvara {
namespace {

// Result 0 the n samples of s as one column, result 1 its start time (s).
void write_signal_result(sim_state& st, const signal& s) {
    double* column = st.io->create_result(0, static_cast<std::size_t>(s.n), 1);
    for (std::size_t j = 0; j < static_cast<std::size_t>(s.n); ++j) column[j] = s.data[j];
    st.io->create_result(1, 1, 1)[0] = s.start / s.fs;
}

// Bytes counted in st while an echo is added: those of the responses that the plain loop
// still holds then.
struct held_responses {
    sim_state& st;
    int64_t bytes;
    held_responses(sim_state& s, int64_t b) : st(s), bytes(b) { st.bytes_in_use += bytes; }
    ~held_responses() { st.bytes_in_use -= bytes; }
    held_responses(const held_responses&) = delete;
    held_responses& operator=(const held_responses&) = delete;
};

// The scatterer sum of calc_scat on the team: (A) the echoes of the scatterers in parallel;
// with attenuation, in chunks, (B) on this thread, in scatterer order, the kept pulse spectrum
// each echo uses, grown where the plain loop grows it (new ones made aside), and (C) the
// attenuated convolutions in parallel. As the echoes finish, this thread takes each one in
// scatterer order into st's accounting and adds it to the sum, so that the sum is built in the
// same order. The responses that the plain loop still holds at that moment are released where
// they were made (freeing them here, thousands of them, made the additions wait), and their
// bytes are counted in st while the echo is added, so that a failed addition reports what the
// plain loop reports. Stops at the first scatterer whose
// calculation failed and returns its index (m when none did): the caller goes on from there
// on its own state, which repeats the failure with its report.
int64_t parallel_scat_sum(sim_state& st, point_workers& team, const aperture& tx, const aperture& rx,
                          const scatterer_set& sc, const signal& p2, signal_ptr& S, signal_ptr& sum,
                          progress_clock& clock) {
    const int64_t m = static_cast<int64_t>(sc.points.size());
    const bool same = &rx == &tx;
    // Without attenuation every echo is finished in one pass; with it, chunks bound the
    // responses that wait for their spectrum.
    const int64_t chunk = st.use_att ? 64 * static_cast<int64_t>(team.states.size()) : m;
    sim_state spectra;  // where the new kept spectra are made before their scatterer is reached
    copy_settings(spectra, st);
    for (int64_t c0 = 0; c0 < m; c0 += chunk) {
        const std::size_t n = static_cast<std::size_t>(std::min(chunk, m - c0));
        std::vector<signal_ptr> echo(n);
        std::vector<int64_t> held_bytes(n, 0);  // of the scatterer's responses
        kept_spectra plan;  // without attenuation no spectrum is kept: nothing is made
        plan.made.resize(n);
        plan.made_count.assign(n, 0);
        point_outcome a;

        // Item i of the chunk joins st and the sum; a_allocs and c_allocs signals were made for
        // it in the two parallel steps.
        auto add_echo = [&](int64_t i, int64_t a_allocs, int64_t c_allocs) {
            int64_t adopted = 0;
            if (plan.made[i]) {
                S.reset();
                adopt_signal(st, plan.made[i]);
                S = std::move(plan.made[i]);
                adopted = 1;
            }
            adopted += echo[i] ? 1 : 0;
            adopt_signal(st, echo[i]);
            count_signals(st, a_allocs + plan.made_count[i] + c_allocs - adopted);
            const held_responses held(st, held_bytes[i]);
            accumulate(st, sum, std::move(echo[i]));
            progress_report(st, clock, c0 + i, m);
        };

        a = for_each_point(team, static_cast<int64_t>(n), [&](int w, int64_t i) {
            sim_state& ws = *team.states[w];
            const point3& P = sc.points[static_cast<std::size_t>(c0 + i)];
            signal_ptr h1 = point_response(ws, tx, P, team.scratch[w]);
            signal_ptr h2 = same ? nullptr : point_response(ws, rx, P, team.scratch[w]);
            const signal* receive = same ? h1.get() : h2.get();
            if (h1 && receive) {
                echo[i] = convolve_signals(ws, h1.get(), receive);
                if (!ws.use_att) scale_samples(*echo[i], sc.amplitudes[static_cast<std::size_t>(c0 + i)]);
            }
            held_bytes[i] = (h1 ? h1->bytes : 0) + (h2 ? h2->bytes : 0);
            detach_signal(echo[i]);
        }, st.use_att ? in_order_step() : [&](int64_t i, int64_t allocs) { add_echo(i, allocs, 0); });
        if (!st.use_att) {
            if (a.first_failed < static_cast<int64_t>(n)) return c0 + a.first_failed;
            continue;
        }

        std::size_t ready = static_cast<std::size_t>(a.first_failed);
        const std::vector<spectrum_use> uses = pulse_uses(st, p2, echo, ready);
        plan = plan_kept_spectra(spectra, p2, S.get(), uses, ready);
        const std::vector<const signal*>& kept = plan.kept;
        const point_outcome c = for_each_point(team, static_cast<int64_t>(plan.ready), [&](int w, int64_t i) {
            if (!echo[i]) return;
            sim_state& ws = *team.states[w];
            signal_ptr A = attenuate_spectrum(ws, *kept[i], echo[i]->start, echo[i]->n, 0);
            signal_ptr e = convolve_with_spectrum(ws, echo[i].get(), &p2, A);
            A.reset();
            scale_samples(*e, sc.amplitudes[static_cast<std::size_t>(c0 + i)]);
            detach_signal(e);
            echo[i] = std::move(e);
        }, [&](int64_t i, int64_t allocs) {
            a.show_printed(st, i);  // what the scatterer's responses printed
            add_echo(i, a.allocs[i], allocs);
        });
        if (c.first_failed < static_cast<int64_t>(n)) return c0 + c.first_failed;
    }
    return m;
}

}  // namespace

void cmd_calc_scat(simulator& st, const command_args& a) {
    debug_message(st, "Calculating scattered field. Calling calc_scat");
    require_args(a, 5, scat_wording);
    check_medium(st);
    const aperture& tx = lookup_aperture(st, scalar_arg(a, 1));
    const aperture& rx = lookup_aperture(st, scalar_arg(a, 2));
    const scatterer_set sc = read_scatterers(a, 3, 4);
    const std::size_t m = sc.points.size();

    st.calc_kind = 3;
    progress_clock clock = start_progress(st);
    signal_ptr p2 = pulse_echo_pulse(st, tx, rx);
    signal_ptr S;
    if (st.use_att) S = signal_spectrum(st, *p2, next_pow2(st, p2->n, 0));

    signal_ptr sum;
    const int threads = point_threads(st, static_cast<int64_t>(m));
    std::size_t k = 0;
    if (threads > 1) {
        point_workers team(st, threads);
        k = static_cast<std::size_t>(parallel_scat_sum(st, team, tx, rx, sc, *p2, S, sum, clock));
    }
    point_scratch scratch;
    for (; k < m; ++k) {
        const point3& P = sc.points[k];
        signal_ptr h1 = point_response(st, tx, P, scratch);
        signal_ptr h2_own;
        const signal* h2 = h1.get();
        if (&rx != &tx) {
            h2_own = point_response(st, rx, P, scratch);
            h2 = h2_own.get();
        }
        // An echo needs both a transmit and a receive response; a scatterer that one side
        // does not reach adds nothing (not even zeros that would widen the time axis).
        if (h1 && h2) {
            signal_ptr d = convolve_signals(st, h1.get(), h2);
            if (st.use_att) d = attenuated_echo(st, *p2, S, std::move(d));
            scale_samples(*d, sc.amplitudes[k]);
            accumulate(st, sum, std::move(d));
        }
        h1.reset();
        h2_own.reset();
        progress_report(st, clock, static_cast<int64_t>(k), static_cast<int64_t>(m));
    }

    // Without attenuation the pulse is the same for every scatterer, so it is convolved in
    // once, on the sum. An empty sum becomes a zero signal of the pulse's length and start.
    if (!st.use_att) {
        sum = convolve_signals(st, p2.get(), sum.get());
    } else {
        S.reset();
        if (!sum) sum = new_signal(st, p2->n, p2->start);
    }
    time_used_report(st, clock, 26);
    p2.reset();
    write_signal_result(st, *sum);
}

}  // namespace ekvara
