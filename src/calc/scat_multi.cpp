// The received signal of a scatterer phantom per element of the receiving aperture
// (calc_scat_multi): the echo of each scatterer as transmitted by the whole transmitting
// aperture and received by one element, summed over the scatterers.
//
// The receive side of element e is the receiving aperture's response with the weights of all
// other elements masked to 0 at every time-line entry: the element sums skip an element of
// weight 0, so that response is element e's own signal with its focusing delay and
// apodization (selected_element_response), computed here without changing the aperture. The
// transmit response always sees the full apodization, also when both sides are one aperture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/messages.h"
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

// What one scatterer needs of the apertures before its echoes are made.
struct scatterer_sides {
    signal_ptr h_tx;             // the transmit response; absent: no echo at all
    std::vector<double> delays;  // per receive element, at the scatterer
    std::vector<double> apods;
};

// A copy of s in st's accounting.
signal_ptr copy_of(sim_state& st, const signal& s) {
    signal_ptr c = new_signal(st, s.n, s.start);
    c->fs = s.fs;
    std::copy(s.data.begin(), s.data.begin() + s.n, c->data.begin());
    return c;
}

void transmit_side(sim_state& st, const aperture& tx, const aperture& rx, const point3& P,
                   point_scratch& scratch, scatterer_sides& out) {
    out.h_tx = point_response(st, tx, P, scratch);
    if (out.h_tx) element_delays_and_apodization(st, rx, P, out.delays, out.apods);
}

// The echo of one scatterer at receive element e, times its amplitude, or absent when the
// element receives nothing there. With attenuation it is left unscaled for the pulse
// convolution that follows. The receive response is left in h_e, for the caller to release
// when the echo has been added, as the plain loop does.
signal_ptr raw_echo(sim_state& st, const aperture& rx, const point3& P, int32_t e,
                    const scatterer_sides& sides, double amplitude, point_scratch& scratch,
                    signal_ptr& h_e) {
    h_e = selected_element_response(st, rx, P, e, sides.delays, sides.apods, scratch);
    if (!h_e) return nullptr;
    signal_ptr g = convolve_signals(st, sides.h_tx.get(), h_e.get());
    if (!st.use_att) scale_samples(*g, amplitude);
    return g;
}

// The first of the scatterers before `complete` whose echo at some element widens that
// element's sum beyond the longest signal there is (`complete` when none does): the plain loop
// fails there, with its report. echo holds pair k * n_rx + e.
int64_t first_unstorable_sum(const std::vector<signal_ptr>& sums, const std::vector<signal_ptr>& echo,
                             int64_t complete, int64_t n_rx) {
    int64_t first = complete;
    for (int64_t e = 0; e < n_rx; ++e) {
        const signal* r = sums[static_cast<std::size_t>(e)].get();
        int64_t lo = r ? r->start : 0;
        int64_t hi = r ? int64_t{r->start} + r->n : 0;  // the sum's span [lo, hi), empty when lo == hi
        for (int64_t k = 0; k < first; ++k) {
            const signal* g = echo[static_cast<std::size_t>(k * n_rx + e)].get();
            if (!g) continue;
            const int64_t g0 = g->start;
            const int64_t g1 = g0 + g->n;
            lo = lo == hi ? g0 : std::min(lo, g0);
            hi = std::max(hi, g1);
            if (!storable_samples(hi - lo)) {
                first = k;
                break;
            }
        }
    }
    return first;
}

// The per-element sums of calc_scat_multi on the team, scatterers in chunks: (A) the transmit
// response and the receive elements' delays and weights of each scatterer in parallel; then,
// with many elements and no attenuation, each element's echoes and sum in parallel over the
// elements; otherwise (B)
// the echoes of all (scatterer, element) pairs of the chunk in parallel; with attenuation, on
// this thread in the plain loop's order, the kept pulse spectrum of each pair, then (C) the
// attenuated convolutions in parallel; (D) each element's sum in parallel over the elements,
// each adding its echoes in scatterer order. The sums are those of the plain loop bit for bit.
// Returns the first scatterer of a chunk in which a calculation failed (m when none did), with
// st holding what the plain loop holds there: the caller goes on from there on its own state,
// which repeats the failure with its report.
int64_t parallel_element_sums(sim_state& st, point_workers& team, const aperture& tx, const aperture& rx,
                              const scatterer_set& sc, const signal& p2, signal_ptr& S,
                              std::vector<signal_ptr>& results, progress_clock& clock) {
    const int64_t m = static_cast<int64_t>(sc.points.size());
    const int64_t n_rx = static_cast<int64_t>(results.size());
    const int64_t threads = static_cast<int64_t>(team.states.size());
    // Enough scatterers to share the transmit responses out evenly (a whole number of them per
    // thread), few enough pairs to bound the echoes that wait for their sums.
    // With many receive elements and no attenuation each element computes its own echoes
    // (nothing waits between the steps); otherwise the pairs are shared out, chunk by chunk.
    bool fused = !st.use_att && n_rx >= 4 * threads;
    const int64_t wanted = fused ? 64 * threads : std::max<int64_t>(4 * threads, 8192 / std::max<int64_t>(n_rx, 1));
    const int64_t chunk = (wanted + threads - 1) / threads * threads;
    sim_state spectra;  // where the new kept spectra are made before their pair is reached
    copy_settings(spectra, st);
    for (int64_t c0 = 0; c0 < m; c0 += chunk) {
        const int64_t n = std::min(chunk, m - c0);
        std::vector<scatterer_sides> sides(static_cast<std::size_t>(n));
        point_outcome a = for_each_point(team, n, [&](int w, int64_t k) {
            scatterer_sides& s = sides[k];
            transmit_side(*team.states[w], tx, rx, sc.points[c0 + k], team.scratch[w], s);
            detach_signal(s.h_tx);
        });
        int64_t complete = a.first_failed;  // scatterers whose every step succeeded

        if (fused) {
            // Each element makes and adds its echoes itself, from a copy of its sum: if any
            // element fails, every sum goes back to where the chunk began, and the plain loop
            // redoes the chunk. What an element prints (integration reports) covers all the
            // chunk's scatterers, whereas one thread prints scatterer by scatterer: then the
            // sums go back too, and this chunk and the rest are shared out by pairs below.
            std::vector<signal_ptr> before = std::move(results);
            results = std::vector<signal_ptr>(before.size());
            const point_outcome f = for_each_point(team, n_rx, [&](int w, int64_t e) {
                sim_state& ws = *team.states[w];
                signal_ptr& r = results[e];
                if (before[e]) r = copy_of(ws, *before[e]);
                for (int64_t k = 0; k < complete; ++k) {
                    if (!sides[k].h_tx) continue;
                    signal_ptr h_e;
                    accumulate(ws, r, raw_echo(ws, rx, sc.points[c0 + k], static_cast<int32_t>(e), sides[k],
                                               sc.amplitudes[c0 + k], team.scratch[w], h_e));
                }
                detach_signal(r);
            });
            if (f.first_failed < n_rx) {
                results = std::move(before);
                take_signals(st, results, 0);
                return c0;
            }
            if (f.printed.empty()) {
                int64_t copies = 0;
                for (const signal_ptr& b : before) copies += b ? 1 : 0;
                for (int64_t k = 0; k < complete; ++k) {
                    a.show_printed(st, k);
                    progress_report(st, clock, c0 + k, m);
                }
                const int64_t allocated = a.allocs_before(complete) + f.allocs_before(n_rx) - copies;
                if (complete < n) {
                    take_signals(st, results, allocated);
                    return c0 + complete;
                }
                count_signals(st, allocated);
                continue;
            }
            results = std::move(before);
            fused = false;  // this aperture's elements print: pairs from here on
        }

        std::vector<signal_ptr> echo(static_cast<std::size_t>(complete * n_rx));  // pair k * n_rx + e
        point_outcome b = for_each_point(team, complete * n_rx, [&](int w, int64_t i) {
            const int64_t k = i / n_rx;
            if (!sides[k].h_tx) return;
            signal_ptr h_e;
            signal_ptr g = raw_echo(*team.states[w], rx, sc.points[c0 + k], static_cast<int32_t>(i % n_rx),
                                    sides[k], sc.amplitudes[c0 + k], team.scratch[w], h_e);
            detach_signal(g);
            echo[i] = std::move(g);
        });
        complete = b.first_failed / n_rx;

        kept_spectra plan;
        point_outcome c;
        if (st.use_att) {
            std::size_t ready = static_cast<std::size_t>(complete * n_rx);
            const std::vector<spectrum_use> uses = pulse_uses(st, p2, echo, ready);
            plan = plan_kept_spectra(spectra, p2, S.get(), uses, ready);
            c = for_each_point(team, static_cast<int64_t>(plan.ready), [&](int w, int64_t i) {
                if (!echo[i]) return;
                sim_state& ws = *team.states[w];
                signal_ptr A = attenuate_spectrum(ws, *plan.kept[i], echo[i]->start, echo[i]->n, 0);
                signal_ptr g = convolve_with_spectrum(ws, echo[i].get(), &p2, A);
                A.reset();
                scale_samples(*g, sc.amplitudes[c0 + i / n_rx]);
                detach_signal(g);
                echo[i] = std::move(g);
            });
            complete = std::min(complete, c.first_failed / n_rx);
        }

        complete = first_unstorable_sum(results, echo, complete, n_rx);
        const point_outcome d = for_each_point(team, n_rx, [&](int w, int64_t e) {
            sim_state& ws = *team.states[w];
            signal_ptr& r = results[e];
            for (int64_t k = 0; k < complete; ++k) accumulate(ws, r, std::move(echo[k * n_rx + e]));
            detach_signal(r);
        });
        // Only the storage of a grown sum can fail here, beyond the sums too long for any signal
        // (left to the plain loop above), and a sum that lost its storage cannot be rebuilt: the
        // command ends with the storage error.
        if (d.first_failed < n_rx) throw host_error(msg::no_signal_storage);

        int64_t allocated = a.allocs_before(complete) + b.allocs_before(complete * n_rx) + d.allocs_before(n_rx);
        if (st.use_att) {
            allocated += c.allocs_before(complete * n_rx);
            for (int64_t i = 0; i < complete * n_rx; ++i) allocated += plan.made_count[i];
            allocated -= keep_planned_spectrum(st, plan, static_cast<std::size_t>(complete * n_rx), S);
        }
        for (int64_t k = 0; k < complete; ++k) {
            // What the scatterer's transmit response and then each element's response printed.
            a.show_printed(st, k);
            for (int64_t e = 0; e < n_rx; ++e) b.show_printed(st, k * n_rx + e);
            progress_report(st, clock, c0 + k, m);
        }
        if (complete < n) {
            take_signals(st, results, allocated);
            return c0 + complete;
        }
        count_signals(st, allocated);
    }
    return m;
}

}  // namespace

void cmd_calc_scat_multi(simulator& st, const command_args& a) {
    debug_message(st, "Calculating scattered field. Calling calc_scat_multi");
    require_args(a, 5, scat_wording);
    check_medium(st);
    const aperture& tx = lookup_aperture(st, scalar_arg(a, 1));
    const aperture& rx = lookup_aperture(st, scalar_arg(a, 2));
    const scatterer_set sc = read_scatterers(a, 3, 4);
    const std::size_t m = sc.points.size();
    const int32_t n_rx = rx.n_physical();

    st.calc_kind = 4;
    progress_clock clock = start_progress(st);
    signal_ptr p2 = pulse_echo_pulse(st, tx, rx);
    signal_ptr S;
    if (st.use_att) S = signal_spectrum(st, *p2, next_pow2(st, p2->n, 0));

    std::vector<signal_ptr> results(static_cast<std::size_t>(n_rx));
    const int threads = point_threads(st, static_cast<int64_t>(m) * n_rx);
    std::unique_ptr<point_workers> team;
    if (threads > 1) team = std::make_unique<point_workers>(st, threads);
    std::size_t k = 0;
    if (team) k = static_cast<std::size_t>(parallel_element_sums(st, *team, tx, rx, sc, *p2, S, results, clock));

    point_scratch scratch;
    scatterer_sides sides;
    for (; k < m; ++k) {
        const point3& P = sc.points[k];
        transmit_side(st, tx, rx, P, scratch, sides);
        for (int32_t e = 0; e < n_rx && sides.h_tx; ++e) {
            signal_ptr h_e;
            signal_ptr g = raw_echo(st, rx, P, e, sides, sc.amplitudes[k], scratch, h_e);
            if (!g) continue;  // an element that receives nothing here adds nothing
            if (st.use_att) {
                g = attenuated_echo(st, *p2, S, std::move(g));
                scale_samples(*g, sc.amplitudes[k]);
            }
            accumulate(st, results[static_cast<std::size_t>(e)], std::move(g));
        }
        sides.h_tx.reset();
        progress_report(st, clock, static_cast<int64_t>(k), static_cast<int64_t>(m));
    }

    // Without attenuation the pulse is the same for every scatterer, so it is convolved in
    // once per element, on its sum. An element that received nothing gets a zero signal of
    // the pulse's length and start.
    auto finish = [&](sim_state& s, signal_ptr& r) {
        if (!s.use_att)
            r = convolve_signals(s, p2.get(), r.get());
        else if (!r)
            r = new_signal(s, p2->n, p2->start);
    };
    if (team) {
        for (signal_ptr& r : results) detach_signal(r);
        const point_outcome f = for_each_point(*team, n_rx, [&](int w, int64_t e) {
            finish(*team->states[w], results[e]);
            detach_signal(results[e]);
        });
        count_signals(st, f.allocs_before(f.first_failed));
        if (f.first_failed < n_rx) {
            // The sums join st and the failed element is redone there, which reports it.
            for (signal_ptr& r : results) {
                adopt_signal(st, r);
                count_signals(st, r ? -1 : 0);
            }
            finish(st, results[static_cast<std::size_t>(f.first_failed)]);
        }
    } else {
        for (signal_ptr& r : results) finish(st, r);
    }
    S.reset();
    time_used_report(st, clock, 1);
    p2.reset();
    write_field_result(st, results, st.fs, team.get());
}

}  // namespace ekvara
