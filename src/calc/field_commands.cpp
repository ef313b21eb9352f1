// The basic field calculations at a list of points: the spatial impulse response (4001), the
// emitted pressure field (4002) and the pulse-echo field (4003). Each returns one column per
// point on a common sample axis and the time of its first row.
#include <vector>

#include "aperture/aperture_table.h"
#include "calc/attenuation.h"
#include "calc/calc_common.h"
#include "calc/point_response.h"
#include "calc/progress.h"
#include "gateway/args.h"
#include "gateway/commands.h"
#include "gateway/print.h"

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

}  // namespace

void cmd_calc_h(sim_state& st, const command_args& a) {
    debug_message(st, "Calculating h. Calling calc_h");
    require_args(a, 3, "calculate spatial impulse response");
    check_medium(st);
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const std::vector<point3> points = read_points(a, 2);

    st.calc_kind = 0;
    progress_clock clock = start_progress(st);
    point_scratch scratch;
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    for (int64_t j = 0; j < total; ++j) {
        signal_ptr h = point_response(st, ap, points[j], scratch);
        columns[j] = (st.use_att && h) ? attenuated_response(st, std::move(h)) : std::move(h);
        progress_report(st, clock, j, total);
    }
    time_used_report(st, clock, 21);
    write_field_result(st, columns, first_fs(st, columns));
}

void cmd_calc_hp(sim_state& st, const command_args& a) {
    debug_message(st, "Calculating emitted ultrasound field. Calling calc_hp");
    require_args(a, 3, "calculate emitted ultrasound field");
    check_medium(st);
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const std::vector<point3> points = read_points(a, 2);

    st.calc_kind = 1;
    progress_clock clock = start_progress(st);
    signal_ptr pulse = convolve_signals(st, ap.impulse.get(), ap.excitation.get());
    signal_ptr S;
    point_scratch scratch;
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    for (int64_t j = 0; j < total; ++j) {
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

void cmd_calc_hhp(sim_state& st, const command_args& a) {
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
    point_scratch scratch;
    std::vector<signal_ptr> columns(points.size());
    const int64_t total = static_cast<int64_t>(points.size());
    for (int64_t j = 0; j < total; ++j) {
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
