// The full synthetic-aperture data set of a scatterer phantom: the received signal of every
// (transmit element, receive element) pair, each element acting alone, optionally decimated.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "base/print.h"
#include "calc/add_scaled.h"
#include "calc/attenuation.h"
#include "calc/calc_commands.h"
#include "calc/calc_common.h"
#include "calc/element_response.h"
#include "calc/parallel_points.h"
#include "calc/progress.h"
#include "calc/scat_all_pairs.h"
#include "calc/scat_common.h"
#include "calc/scatterer_order.h"
#include "signal/signal.h"

namespace ekvara {
namespace {

// Argument i rounded half up; it must count at least one sample per output sample.
int32_t decimation_arg(const command_args& a, int i) {
    const double v = scalar_arg(a, i);
    if (!std::isfinite(v) || !(round_half_up(v) >= 1.0))
        throw host_error("Error: Decimation factor must be at least 1");
    return int_arg(a, i);
}

}  // namespace

// With attenuation the pulse belongs to the whole round trip of a pair: the path that the
// transmit response (t_n samples from t_start) and the receive response (q_n) describe.
int64_t pair_need(const sim_state& st, const signal& p2, int64_t t_start, int64_t t_n, int64_t q_n) {
    return attenuated_length(st, p2, 2 * t_start, int64_t{p2.n} + t_n, q_n);
}

// scale * (q * X) on the decimated grid, X the transmit side of the pair: t's convolution with
// the pulse, made here with the attenuated pulse spectrum A when attenuation is on (the
// caller's t_conv otherwise).
signal_ptr pair_echo(sim_state& st, const pair_job& job, const signal& t, const signal& q,
                     const signal* t_conv, signal_ptr A, double scale) {
    if (!st.use_att) return convolve_decimated(st, q, *t_conv, job.d, scale);
    const signal_ptr X = convolve_with_spectrum(st, &t, &job.p2, A);
    A.reset();
    return convolve_decimated(st, q, *X, job.d, scale);
}

void cmd_calc_scat_all(simulator& st, const command_args& a) {
    debug_message(st, "Calculating pulse-echo ultrasound fields. Calling calc_scat_all");
    require_args(a, 6, "calculate ultrasound field from all elements");
    check_medium(st);
    const aperture& tx = lookup_aperture(st, scalar_arg(a, 1));
    const aperture& rx = lookup_aperture(st, scalar_arg(a, 2));
    scatterer_set sc = read_scatterers(a, 3, 4);
    const int32_t d = decimation_arg(a, 5);
    order_scatterers(sc.points, sc.amplitudes);

    const std::size_t m = sc.points.size();
    const bool one_aperture = &tx == &rx;
    const std::size_t n_tx = static_cast<std::size_t>(tx.n_physical());
    const std::size_t n_rx = static_cast<std::size_t>(rx.n_physical());

    progress_clock clock = start_progress(st);
    signal_ptr p2 = pulse_echo_pulse(st, tx, rx);
    signal_ptr S = signal_spectrum(st, *p2, next_pow2(st, p2->n, 0));

    std::vector<signal_ptr> r(n_tx * n_rx);  // pair (j, k) at j * n_rx + k
    const pair_job job{tx, rx, sc, *p2, d, one_aperture, n_tx, n_rx};
    const int threads = point_threads(st, static_cast<int64_t>(m * (n_tx + n_rx)));
    std::unique_ptr<point_workers> team;
    if (threads > 1) team = std::make_unique<point_workers>(st, threads);
    std::size_t i = 0;
    bool written = false;  // the result, made in place by the team
    if (team) i = static_cast<std::size_t>(parallel_pair_sums(st, *team, job, S, r, clock, written));

    point_scratch scratch;
    scatterer_work w;
    w.tx_resp.resize(n_tx);
    w.tx_conv.resize(n_tx);
    if (!one_aperture) w.rx_resp.resize(n_rx);
    const std::vector<signal_ptr>& rx_resp = one_aperture ? w.tx_resp : w.rx_resp;

    // scale * (rx_k * X_jk) on the decimated grid, X_jk the transmit side of the pair; absent
    // when either element has no response.
    auto pair_signal = [&](std::size_t j, std::size_t k, double scale) -> signal_ptr {
        const signal* t = w.tx_resp[j].get();
        const signal* q = rx_resp[k].get();
        if (t == nullptr || q == nullptr) return nullptr;
        signal_ptr A;
        if (st.use_att)
            A = attenuation_spectrum(st, *p2, S, 2 * static_cast<int64_t>(t->start),
                                     static_cast<int64_t>(p2->n) + t->n, q->n);
        return pair_echo(st, job, *t, *q, w.tx_conv[j].get(), std::move(A), scale);
    };
    auto add_pair = [&](std::size_t j, std::size_t k, const signal& y, double a_i) {
        signal_ptr& acc = r[j * n_rx + k];
        acc = add_scaled(st, std::move(acc), y, a_i);
    };

    for (; i < m; ++i) {
        const point3& P = sc.points[i];
        const double a_i = sc.amplitudes[i] / st.fs;
        for (std::size_t j = 0; j < n_tx; ++j) {
            w.tx_resp[j] = element_response(st, tx, static_cast<int32_t>(j), P, scratch);
            if (!st.use_att && w.tx_resp[j])
                w.tx_conv[j] = convolve_with_spectrum(st, w.tx_resp[j].get(), p2.get(), S);
        }
        if (!one_aperture)
            for (std::size_t k = 0; k < n_rx; ++k)
                w.rx_resp[k] = element_response(st, rx, static_cast<int32_t>(k), P, scratch);

        if (i == 0) {
            for (std::size_t j = 0; j < n_tx; ++j)
                for (std::size_t k = 0; k < n_rx; ++k) r[j * n_rx + k] = pair_signal(j, k, a_i);
        } else if (!one_aperture) {
            for (std::size_t j = 0; j < n_tx; ++j)
                for (std::size_t k = 0; k < n_rx; ++k)
                    if (const signal_ptr y = pair_signal(j, k, 1.0)) add_pair(j, k, *y, a_i);
        } else {
            // Reciprocity: the echo of transmitting on j and receiving on k is that of
            // transmitting on k and receiving on j, so each mirrored pair is convolved once.
            for (std::size_t j = 0; j < n_tx; ++j) {
                if (const signal_ptr y = pair_signal(j, j, 1.0)) add_pair(j, j, *y, a_i);
                for (std::size_t k = j + 1; k < n_rx; ++k) {
                    if (const signal_ptr y = pair_signal(j, k, 1.0)) {
                        add_pair(j, k, *y, a_i);
                        add_pair(k, j, *y, a_i);
                    }
                }
            }
        }
        w.release();
        progress_report(st, clock, static_cast<int64_t>(i), static_cast<int64_t>(m));
    }

    time_used_report(st, clock, 31);
    p2.reset();
    S.reset();
    if (!written) write_field_result(st, r, st.fs / d, team.get());
}

}  // namespace ekvara
