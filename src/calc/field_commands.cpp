// The basic field calculations at a list of points: the spatial impulse response (4001), the
// emitted pressure field (4002) and the pulse-echo field (4003). Each returns one column per
// point on a common sample axis and the time of its first row.
#include <algorithm>
#include <functional>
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

namespace ekvara {
namespace {

double first_fs(const sim_state& st, const std::vector<signal_ptr>& columns) {
    return !columns.empty() && columns[0] ? columns[0]->fs : st.fs;
}

// The spatial impulse response with frequency-dependent attenuation: the response is
// attenuated as its own pulse over the full transform length, in units of the sampled
// convolution integral (hence the 1/fs).
signal_ptr attenuated_response(sim_state& st, signal_ptr h) {
    signal_ptr S = signal_spectrum(st, *h, next_pow2(st, h->n, 0));
    signal_ptr A = attenuation_spectrum(st, *h, S, h->start, h->n, 0);
    const int32_t m = A->n;
    signal_ptr out = spectrum_to_signal(st, std::move(A), m);
    const double inv_fs = 1 / st.fs;
    for (int32_t j = 0; j < out->n; ++j) out->data[j] = out->data[j] * inv_fs;
    h.reset();
    S.reset();
    return out;
}

// d convolved with the pulse through the kept pulse spectrum, made at the first point that
// has a response. With frequency-dependent attenuation the pulse spectrum is attenuated for
// the path that d describes. An absent d gives a zero signal of the pulse's span.
signal_ptr convolve_with_pulse(sim_state& st, const signal* d, const signal& pulse, signal_ptr& S) {
    if (!d) return convolve_signals(st, nullptr, &pulse);
    if (!S) S = signal_spectrum(st, pulse, next_pow2(st, static_cast<int64_t>(d->n) + pulse.n, 0));
    if (!st.use_att) return convolve_with_spectrum(st, d, &pulse, S);
    signal_ptr A = attenuation_spectrum(st, pulse, S, d->start, d->n, 0);
    return convolve_with_spectrum(st, d, &pulse, A);
}

// The signal of one point, made in the given state with the given scratch.
using point_signal = std::function<signal_ptr(sim_state&, int64_t, point_scratch&)>;

// Columns 0 .. total-1 from `column` on `threads` threads, in chunks; each finished column
// joins st's accounting and is reported in point order. Stops at the first point whose
// calculation failed and returns its index (total when none did): the caller goes on from
// there on its own state, which repeats the failure with its report.
int64_t parallel_columns(sim_state& st, int threads, std::vector<signal_ptr>& columns,
                         progress_clock& clock, const point_signal& column) {
    const int64_t total = static_cast<int64_t>(columns.size());
    point_workers workers(st, threads);
    std::vector<char> failed;
    std::vector<int64_t> allocs;
    for (int64_t c0 = 0; c0 < total; c0 += chunk_points(threads)) {
        const int64_t n = std::min(chunk_points(threads), total - c0);
        std::vector<signal_ptr> out(static_cast<std::size_t>(n));
        for_each_point(workers, threads, n, [&](int w, int64_t i) {
            out[i] = column(*workers.states[w], c0 + i, workers.scratch[w]);
        }, failed, allocs);
        for (int64_t i = 0; i < n; ++i) {
            if (failed[i]) return c0 + i;
            count_signals(st, allocs[i] - (out[i] ? 1 : 0));
            adopt_signal(st, out[i]);
            columns[c0 + i] = std::move(out[i]);
            progress_report(st, clock, c0 + i, total);
        }
    }
    return total;
}

// The pulse-convolved columns of calc_hp and calc_hhp on `threads` threads, in chunks:
// (A) the responses in parallel; (B) on this thread, in point order, the kept pulse spectrum
// each point uses, grown where the plain loop grows it (new ones made aside, they join st
// when their point is reached); (C) the convolutions in parallel against those read-only
// spectra; (D) in point order, the columns and spectra join st and are reported. The columns
// and the final S are those of the plain loop, bit for bit, and at every point boundary st
// holds the same signals and serial count. Returns as parallel_columns.
int64_t parallel_pulse_columns(sim_state& st, int threads, std::vector<signal_ptr>& columns,
                               progress_clock& clock, const signal& pulse, signal_ptr& S,
                               const point_signal& response) {
    const int64_t total = static_cast<int64_t>(columns.size());
    point_workers workers(st, threads);
    sim_state spectra;  // where the new kept spectra are made before their point is reached
    copy_settings(spectra, st);
    std::vector<char> failed;
    std::vector<char> failed_conv;
    std::vector<int64_t> allocs;
    std::vector<int64_t> allocs_conv;
    for (int64_t c0 = 0; c0 < total; c0 += chunk_points(threads)) {
        const std::size_t n = static_cast<std::size_t>(std::min(chunk_points(threads), total - c0));
        std::vector<signal_ptr> d(n);
        std::vector<signal_ptr> out(n);
        for_each_point(workers, threads, static_cast<int64_t>(n), [&](int w, int64_t i) {
            d[i] = response(*workers.states[w], c0 + i, workers.scratch[w]);
        }, failed, allocs);
        kept_spectra plan = plan_kept_spectra(st, spectra, pulse, S.get(), d, failed);
        const std::size_t ready = plan.ready;
        std::vector<signal_ptr>& made = plan.made;
        const std::vector<const signal*>& kept = plan.kept;

        for_each_point(workers, threads, static_cast<int64_t>(ready), [&](int w, int64_t i) {
            sim_state& ws = *workers.states[w];
            if (!d[i]) {
                out[i] = convolve_signals(ws, nullptr, &pulse);
            } else if (ws.use_att) {
                signal_ptr A = attenuate_spectrum(ws, *kept[i], d[i]->start, d[i]->n, 0);
                out[i] = convolve_with_spectrum(ws, d[i].get(), &pulse, A);
            } else {
                out[i] = convolve_with_kept(ws, *d[i], pulse, *kept[i]);
            }
        }, failed_conv, allocs_conv);

        for (std::size_t i = 0; i < n; ++i) {
            if (i >= ready || failed_conv[i]) return c0 + static_cast<int64_t>(i);
            d[i].reset();
            count_signals(st, allocs[i] + plan.made_count[i] + allocs_conv[i] - (made[i] ? 1 : 0) - (out[i] ? 1 : 0));
            if (made[i]) {
                S.reset();
                adopt_signal(st, made[i]);
                S = std::move(made[i]);
            }
            adopt_signal(st, out[i]);
            columns[c0 + i] = std::move(out[i]);
            progress_report(st, clock, c0 + static_cast<int64_t>(i), total);
        }
    }
    return total;
}

}  // namespace

void cmd_calc_h(simulator& st, const command_args& a) {
    debug_message(st, "Calculating h. Calling calc_h");
    require_args(a, 3, "calculate spatial impulse response");
    check_medium(st);
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const std::vector<point3> points = read_points(a, 2);

    st.calc_kind = 0;
    progress_clock clock = start_progress(st);
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    const point_signal column = [&](sim_state& s, int64_t j, point_scratch& scratch) {
        signal_ptr h = point_response(s, ap, points[j], scratch);
        return (s.use_att && h) ? attenuated_response(s, std::move(h)) : std::move(h);
    };
    const int threads = point_threads(st, total);
    int64_t j = threads > 1 ? parallel_columns(st, threads, columns, clock, column) : 0;
    point_scratch scratch;
    for (; j < total; ++j) {
        columns[j] = column(st, j, scratch);
        progress_report(st, clock, j, total);
    }
    time_used_report(st, clock, 21);
    write_field_result(st, columns, first_fs(st, columns));
}

void cmd_calc_hp(simulator& st, const command_args& a) {
    debug_message(st, "Calculating emitted ultrasound field. Calling calc_hp");
    require_args(a, 3, "calculate emitted ultrasound field");
    check_medium(st);
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const std::vector<point3> points = read_points(a, 2);

    st.calc_kind = 1;
    progress_clock clock = start_progress(st);
    signal_ptr pulse = convolve_signals(st, ap.impulse.get(), ap.excitation.get());
    signal_ptr S;
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    const int threads = point_threads(st, total);
    int64_t j = 0;
    if (threads > 1)
        j = parallel_pulse_columns(st, threads, columns, clock, *pulse, S,
                                   [&](sim_state& s, int64_t i, point_scratch& scratch) {
                                       return point_response(s, ap, points[i], scratch);
                                   });
    point_scratch scratch;
    for (; j < total; ++j) {
        signal_ptr h = point_response(st, ap, points[j], scratch);
        columns[j] = convolve_with_pulse(st, h.get(), *pulse, S);
        h.reset();
        progress_report(st, clock, j, total);
    }
    time_used_report(st, clock, 25);
    pulse.reset();
    S.reset();
    write_field_result(st, columns, first_fs(st, columns));
}

void cmd_calc_hhp(simulator& st, const command_args& a) {
    debug_message(st, "Calculating h*h*p. Calling calc_hhp");
    require_args(a, 4, "calculate pulse-echo field");
    check_medium(st);
    const aperture& tx = lookup_aperture(st, scalar_arg(a, 1));
    const aperture& rx = lookup_aperture(st, scalar_arg(a, 2));
    const std::vector<point3> points = read_points(a, 3);
    const bool same = &tx == &rx;

    st.calc_kind = 2;
    progress_clock clock = start_progress(st);
    signal_ptr pulse;
    {
        const signal_ptr tx_pulse = convolve_signals(st, tx.impulse.get(), tx.excitation.get());
        pulse = convolve_signals(st, rx.impulse.get(), tx_pulse.get());
    }
    signal_ptr S;
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    const int threads = point_threads(st, total);
    int64_t j = 0;
    if (threads > 1)
        j = parallel_pulse_columns(st, threads, columns, clock, *pulse, S,
                                   [&](sim_state& s, int64_t i, point_scratch& scratch) {
                                       signal_ptr h1 = point_response(s, tx, points[i], scratch);
                                       signal_ptr h2 = same ? nullptr : point_response(s, rx, points[i], scratch);
                                       return convolve_signals(s, h1.get(), same ? h1.get() : h2.get());
                                   });
    point_scratch scratch;
    for (; j < total; ++j) {
        signal_ptr h1 = point_response(st, tx, points[j], scratch);
        signal_ptr h2 = same ? nullptr : point_response(st, rx, points[j], scratch);
        // One aperture for both ways: the response is convolved with itself.
        signal_ptr d = convolve_signals(st, h1.get(), same ? h1.get() : h2.get());
        columns[j] = convolve_with_pulse(st, d.get(), *pulse, S);
        d.reset();
        h1.reset();
        h2.reset();
        progress_report(st, clock, j, total);
    }
    time_used_report(st, clock, 33);
    pulse.reset();
    S.reset();
    write_field_result(st, columns, first_fs(st, columns));
}

}  // namespace ekvara
