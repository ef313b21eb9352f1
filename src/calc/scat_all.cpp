// The full synthetic-aperture data set of a scatterer phantom: the received signal of every
// (transmit element, receive element) pair, each element acting alone, optionally decimated.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

// The element responses of one scatterer and the transmit side of every pair.
struct scatterer_work {
    std::vector<signal_ptr> tx_resp;  // per transmit element
    std::vector<signal_ptr> tx_conv;  // tx_resp convolved with the pulse (no attenuation)
    std::vector<signal_ptr> rx_resp;  // per receive element; unused when tx and rx are one
    void release() {
        for (signal_ptr& s : tx_resp) s.reset();
        for (signal_ptr& s : tx_conv) s.reset();
        for (signal_ptr& s : rx_resp) s.reset();
    }
    const std::vector<signal_ptr>& receive(bool one_aperture) const { return one_aperture ? tx_resp : rx_resp; }
};

// What a calculation of calc_scat_all works with.
struct pair_job {
    const aperture& tx;
    const aperture& rx;
    const scatterer_set& sc;
    const signal& p2;
    int32_t d;
    bool one_aperture;
    std::size_t n_tx;
    std::size_t n_rx;
};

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

// The pairs of scatterer i, in the order the plain loop forms them: at the first scatterer
// every (j, k); later ones every (j, k) for two apertures, and for one aperture (j, j) and then
// each (j, k > j), whose echo serves (k, j) too (reciprocity: transmitting on j and receiving
// on k gives the echo of transmitting on k and receiving on j).
template <typename pair_fn>
void for_each_pair(const pair_job& job, std::size_t i, pair_fn&& pair) {
    const bool mirrored = job.one_aperture && i > 0;
    for (std::size_t j = 0; j < job.n_tx; ++j)
        for (std::size_t k = mirrored ? j : 0; k < job.n_rx; ++k) pair(j, k);
}

// The signals of one chunk's scatterers, slot by slot, and the member that made each. Freeing
// a signal on the thread that allocated it is cheap; freeing thousands made on other threads
// contends for the allocator's locks. So each member releases what it made in one chunk while
// the next runs, and the chunks take two of these in turn.
struct chunk_signals {
    std::vector<scatterer_work> work;
    std::vector<int> response_maker;  // of work[i]'s element response e at i * per + e
    std::vector<int> conv_maker;      // of work[i].tx_conv[j] at i * n_tx + j

    chunk_signals(const pair_job& job, std::size_t slots, std::size_t per)
        : work(slots), response_maker(slots * per, -1), conv_maker(slots * job.n_tx, -1) {
        for (scatterer_work& w : work) {
            w.tx_resp.resize(job.n_tx);
            w.tx_conv.resize(job.n_tx);
            if (!job.one_aperture) w.rx_resp.resize(job.n_rx);
        }
    }
    signal_ptr& response(std::size_t i, std::size_t e) {
        const std::size_t n_tx = work[i].tx_resp.size();
        return e < n_tx ? work[i].tx_resp[e] : work[i].rx_resp[e - n_tx];
    }
    // Releases the signals member w made.
    void release_made_by(int w) {
        const std::size_t per = response_maker.size() / work.size();
        const std::size_t n_tx = work[0].tx_resp.size();
        for (std::size_t s = 0; s < response_maker.size(); ++s)
            if (response_maker[s] == w) response(s / per, s % per).reset();
        for (std::size_t s = 0; s < conv_maker.size(); ++s)
            if (conv_maker[s] == w) work[s / n_tx].tx_conv[s % n_tx].reset();
    }
};

// A stretch [start, end) of the decimated axis, empty until something is covered.
struct axis_span {
    int64_t start = 0;
    int64_t end = 0;
    bool any = false;
    // Widens to cover [s, e); true where that changed it.
    bool cover(int64_t s, int64_t e) {
        if (any && s >= start && e <= end) return false;
        start = any ? std::min(start, s) : s;
        end = any ? std::max(end, e) : e;
        any = true;
        return true;
    }
    bool holds(int64_t s, int64_t e) const { return any && s >= start && e <= end; }
};

// Where the echo of the pair of element responses t and q lies on the decimated axis: q
// convolved with the transmit side, t convolved with the pulse (whichever spectrum made it).
// The span is symmetric in t and q, so a mirrored pair's echo lies where the pair's own does.
signal_span echo_span(const pair_job& job, const signal_span& t, const signal_span& q) {
    return decimated_convolution_span(q, convolution_span(t, signal_span_of(&job.p2)), job.d);
}

// The pair sums made in the result's own columns. Each column's span is known before any sum
// is made (from the spans of the element responses alone), so the result is laid out first
// and the members add their pairs' echoes straight into it: no sums beside the result, no
// copy at the end, and none widened (widening makes a larger sum and frees the old, which on
// many threads leaves holes in every thread's part of the allocator). `held` follows what the
// plain loop's sum of each pair covers, for the sums that loop makes (counted here, not made)
// and for a hand-over to it part-way.
struct result_columns {
    double* out = nullptr;
    std::size_t rows = 0;
    int64_t s_min = 0;
    bool any = false;                // some pair has an echo
    double chunk_bytes_per_scatterer = 0.0;  // of the signals a chunk holds, on average
    std::vector<axis_span> planned;  // per column, over every scatterer
    std::vector<axis_span> held;

    // Where echo y goes in column c; the layout guarantees it, and is checked, since a wrong
    // span would write outside the column.
    double* place(std::size_t c, const signal& y) const {
        const int64_t y0 = y.start;
        if (!planned[c].holds(y0, y0 + y.n)) throw host_error(msg::index_out_of_range);
        return out + c * rows + (y0 - s_min);
    }
    // The pair's first echo, at the first scatterer: the plain loop's sum is that echo itself.
    void put(std::size_t c, const signal& y) {
        std::copy_n(y.data.begin(), y.n, place(c, y));
        held[c].cover(y.start, int64_t{y.start} + y.n);
    }
    // a * y added as add_scaled adds it; 1 where the plain loop makes a new sum for it.
    int64_t add(std::size_t c, const signal& y, double a) {
        double* o = place(c, y);
        for (int32_t k = 0; k < y.n; ++k) o[k] += a * y.data[static_cast<std::size_t>(k)];
        return held[c].cover(y.start, int64_t{y.start} + y.n) ? 1 : 0;
    }
    // The plain loop's sums at this point, as detached signals on the decimated axis.
    void hand_over(sim_state& st, const pair_job& job, std::vector<signal_ptr>& r) const {
        sim_state maker;
        copy_settings(maker, st);
        for (std::size_t c = 0; c < held.size(); ++c) {
            if (!held[c].any) continue;
            signal_ptr s = new_signal(maker, held[c].end - held[c].start, held[c].start);
            s->fs = st.fs / job.d;
            std::copy_n(out + c * rows + (held[c].start - s_min), s->n, s->data.begin());
            detach_signal(s);
            r[c] = std::move(s);
        }
    }
};

// Lays the result out for the pair sums of all scatterers, in passes of up to 2^17 element
// responses: each response made and released at once, keeping its span (what it prints is
// dropped: the chunks make and show it again), then the spans of the columns its scatterer's
// echoes reach. False, with nothing made, where an element response fails, a kept pulse
// spectrum could not be long enough for a convolution, or the result cannot be had: the sums
// are then made as signals, each failure comes where the plain loop meets it, and no result
// is made for a call that fails.
bool lay_out_columns(sim_state& st, point_workers& team, const pair_job& job,
                     const std::vector<std::pair<std::size_t, std::size_t>>& groups, result_columns& cols) {
    const int64_t m = static_cast<int64_t>(job.sc.points.size());
    const int64_t n_tx = static_cast<int64_t>(job.n_tx);
    const int64_t per = n_tx + (job.one_aperture ? 0 : static_cast<int64_t>(job.n_rx));
    const int64_t pass = std::max<int64_t>(1, (int64_t{1} << 17) / per);
    cols.planned.assign(job.n_tx * job.n_rx, axis_span{});
    cols.held.assign(job.n_tx * job.n_rx, axis_span{});
    std::vector<signal_span> spans(static_cast<std::size_t>(std::min(pass, m) * per));
    for (int64_t p0 = 0; p0 < m; p0 += pass) {
        const int64_t n = std::min(pass, m - p0);
        std::atomic<int64_t> chunk_bytes{0};
        const point_outcome made = for_each_point(team, n * per, [&](int w, int64_t item) {
            const int64_t e = item % per;
            const bool transmit = e < n_tx;
            const signal_ptr s = element_response(*team.states[w], transmit ? job.tx : job.rx,
                                                  static_cast<int32_t>(transmit ? e : e - n_tx),
                                                  job.sc.points[p0 + item / per], team.scratch[w]);
            spans[item] = signal_span_of(s.get());
            if (!s) return;
            // What a chunk holds of it: the response and, without attenuation, the transmit
            // side, convolved with the kept spectrum in transform storage.
            int64_t bytes = 8 * int64_t{s->n};
            if (transmit && !st.use_att) {
                const int64_t total = int64_t{s->n} + job.p2.n;
                if (!transform_length_possible(total)) throw host_error(msg::index_out_of_range);
                bytes += 8 * next_pow2(*team.states[w], total, 0);
            }
            chunk_bytes += bytes;
        });
        if (made.first_failed < n * per) return false;
        cols.chunk_bytes_per_scatterer += static_cast<double>(chunk_bytes) / static_cast<double>(m);
        std::atomic<bool> spectrum_impossible{false};
        for_each_point(team, static_cast<int64_t>(groups.size()), [&](int, int64_t g) {
            const std::size_t j = groups[g].first;
            const std::size_t k = groups[g].second;
            const int64_t rx0 = job.one_aperture ? 0 : n_tx;  // where the receive responses are
            // With attenuation each pair is convolved with the kept spectrum (one of a mirrored
            // pair after the first scatterer).
            auto need_possible = [&](const signal_span& t, const signal_span& q) {
                return transform_length_possible(pair_need(st, job.p2, t.start, t.n, q.n));
            };
            try {
                for (int64_t i = 0; i < n; ++i) {
                    const signal_span& t = spans[i * per + j];
                    const signal_span& q = spans[i * per + rx0 + k];
                    if (st.use_att && p0 + i == 0 && job.one_aperture && k != j) {
                        const signal_span& t_k = spans[i * per + k];
                        const signal_span& q_j = spans[i * per + j];
                        if (t_k.n != 0 && q_j.n != 0 && !need_possible(t_k, q_j)) spectrum_impossible = true;
                    }
                    if (t.n == 0 || q.n == 0) continue;
                    if (st.use_att && !need_possible(t, q)) spectrum_impossible = true;
                    const signal_span y = echo_span(job, t, q);
                    cols.planned[j * job.n_rx + k].cover(y.start, y.start + y.n);
                    if (job.one_aperture) cols.planned[k * job.n_rx + j].cover(y.start, y.start + y.n);
                }
            } catch (...) {
                spectrum_impossible = true;  // a length beyond any index
            }
        });
        if (spectrum_impossible) return false;
    }
    // The common axis, as the field results have it: earliest start to latest end, and one
    // zero row beyond.
    int64_t e_max = 0;
    for (const axis_span& c : cols.planned) {
        if (!c.any) continue;
        cols.s_min = cols.any ? std::min(cols.s_min, c.start) : c.start;
        e_max = cols.any ? std::max(e_max, c.end) : c.end;
        cols.any = true;
    }
    if (!cols.any) cols.s_min = e_max = 0;
    cols.rows = static_cast<std::size_t>(e_max - cols.s_min + 1);
    try {
        cols.out = st.io->create_unfilled_result(0, cols.rows, cols.planned.size());
    } catch (...) {
        return false;
    }
    return true;
}

// The pair sums of calc_scat_all on the team, scatterers in chunks: (A) the element responses
// of the chunk's scatterers in parallel, without attenuation each transmit side with them,
// convolved with the kept pulse spectrum of the chunk's start where it is long enough; on this
// thread, in the plain loop's order, the kept pulse spectrum each convolution uses (the
// transmit sides without attenuation, the pairs with it); then, where that spectrum grew
// within the chunk, (B) the transmit sides convolved anew in parallel; (C) the pair sums in
// parallel, each pair (with its mirror, for one aperture) adding its echoes in scatterer
// order, into the result's columns where it could be laid out first (`written` then tells so),
// else into the signals r. The sums are those of the plain loop bit for bit. Returns the first
// scatterer of a chunk in which an element response or a planned spectrum failed (m when none
// did), with st and r holding what the plain loop holds there: the caller goes on from there
// on its own state, which repeats the failure with its report.
int64_t parallel_pair_sums(sim_state& st, point_workers& team, const pair_job& job, signal_ptr& S,
                           std::vector<signal_ptr>& r, progress_clock& clock, bool& written) {
    const int64_t m = static_cast<int64_t>(job.sc.points.size());
    const int64_t n_tx = static_cast<int64_t>(job.n_tx);
    const int64_t n_rx = static_cast<int64_t>(job.n_rx);
    const int64_t per = n_tx + (job.one_aperture ? 0 : n_rx);  // element responses per scatterer
    // The pair sums: (j, k) alone for two apertures, (j, k) with (k, j) for k >= j for one.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t j = 0; j < job.n_tx; ++j)
        for (std::size_t k = job.one_aperture ? j : 0; k < job.n_rx; ++k) groups.emplace_back(j, k);
    result_columns columns;
    result_columns* const cols = lay_out_columns(st, team, job, groups, columns) ? &columns : nullptr;
    // Up to 4,096 signals a chunk, which stay in the processors' caches; beside the result's
    // columns, also no more than a twentieth of the result. (Each member releases what it
    // made for a chunk at its first item of the next, so little more than one chunk's signals
    // are held at a time; smaller chunks cost more team loops.)
    int64_t chunk = std::max<int64_t>(8, 4096 / (per + n_tx));
    if (cols) {
        const double result_bytes = 8.0 * static_cast<double>(cols->rows) * static_cast<double>(cols->planned.size());
        const double fit = 0.05 * result_bytes / std::max(1.0, cols->chunk_bytes_per_scatterer);
        chunk = std::max<int64_t>(8, std::min(chunk, static_cast<int64_t>(fit)));
    }
    sim_state spectra;  // where the new kept spectra are made before their use is reached
    copy_settings(spectra, st);
    const std::size_t slots = static_cast<std::size_t>(std::min(chunk, m));
    chunk_signals chunks[2] = {{job, slots, static_cast<std::size_t>(per)}, {job, slots, static_cast<std::size_t>(per)}};
    std::vector<int64_t> trial_allocs(slots * static_cast<std::size_t>(per));  // of each transmit side made in A
    std::vector<char> released(team.states.size());
    std::vector<int64_t> sums_made(groups.size());  // by the plain loop, for the columns' sums

    int64_t result = m;
    for (int64_t c0 = 0; c0 < m; c0 += chunk) {
        const int64_t n = std::min(chunk, m - c0);
        chunk_signals& now = chunks[(c0 / chunk) % 2];
        chunk_signals& before = chunks[1 - (c0 / chunk) % 2];
        std::vector<scatterer_work>& work = now.work;
        // Each member's first item of the chunk releases what it made for the chunk before.
        std::fill(released.begin(), released.end(), 0);
        auto release_before = [&](int w) {
            if (released[w]) return;
            released[w] = 1;
            before.release_made_by(w);
        };
        // The kept spectrum at the chunk's start: a transmit side convolved with it in A is the
        // plain loop's where the plan below keeps it for that use.
        const signal* start_spectrum = st.use_att ? nullptr : S.get();
        point_outcome a = for_each_point(team, n * per, [&](int w, int64_t item) {
            release_before(w);
            const int64_t i = item / per;
            const int64_t e = item % per;
            const point3& P = job.sc.points[c0 + i];
            const bool transmit = e < n_tx;
            sim_state& ws = *team.states[w];
            // What a member that made nothing for the chunk before left in the slot.
            signal_ptr& slot = now.response(static_cast<std::size_t>(i), static_cast<std::size_t>(e));
            slot.reset();
            if (transmit) work[i].tx_conv[e].reset();
            signal_ptr s = element_response(ws, transmit ? job.tx : job.rx,
                                            static_cast<int32_t>(transmit ? e : e - n_tx), P, team.scratch[w]);
            if (transmit && s && start_spectrum && int64_t{s->n} + job.p2.n <= start_spectrum->n) {
                // A failure here only leaves the convolution to B, with nothing printed.
                print_recorder& recorder = *team.recorders[w];
                const std::size_t printed = recorder.text.size();
                const uint32_t made = static_cast<uint32_t>(ws.signal_count);
                try {
                    signal_ptr x = convolve_with_kept(ws, *s, job.p2, *start_spectrum);
                    detach_signal(x);
                    work[i].tx_conv[e] = std::move(x);
                    now.conv_maker[i * n_tx + e] = w;
                } catch (...) {
                    recorder.text.resize(printed);
                }
                trial_allocs[item] = static_cast<uint32_t>(ws.signal_count) - made;
            } else {
                trial_allocs[item] = 0;
            }
            detach_signal(s);
            slot = std::move(s);
            now.response_maker[item] = w;
        });
        int64_t complete = a.first_failed / per;  // scatterers whose every step succeeded

        // The uses of the kept spectrum in the plain loop's order; those of scatterer i start
        // at first_use[i].
        std::vector<spectrum_use> uses;
        std::vector<int64_t> first_use(static_cast<std::size_t>(complete) + 1, 0);
        for (int64_t i = 0; i < complete; ++i) {
            first_use[i] = static_cast<int64_t>(uses.size());
            const scatterer_work& w = work[i];
            try {
                if (!st.use_att) {
                    for (const signal_ptr& t : w.tx_resp) {
                        spectrum_use u;
                        if (t) u.total = u.need = int64_t{t->n} + job.p2.n;
                        uses.push_back(u);
                    }
                    continue;
                }
                for_each_pair(job, static_cast<std::size_t>(c0 + i), [&](std::size_t j, std::size_t k) {
                    const signal* t = w.tx_resp[j].get();
                    const signal* q = w.receive(job.one_aperture)[k].get();
                    spectrum_use u;
                    if (t && q) u.total = u.need = pair_need(st, job.p2, t->start, t->n, q->n);
                    uses.push_back(u);
                });
            } catch (...) {
                uses.resize(static_cast<std::size_t>(first_use[i]));
                complete = i;
            }
        }
        first_use[complete] = static_cast<int64_t>(uses.size());
        kept_spectra plan = plan_kept_spectra(spectra, job.p2, S.get(), uses, uses.size());
        while (first_use[complete] > static_cast<int64_t>(plan.ready)) --complete;

        // The transmit sides made in A with a spectrum the plan replaced before their use are
        // not the plain loop's: they are made again in B, and what they allocated is undone.
        int64_t allocated = 0;
        point_outcome b;
        if (!st.use_att) {
            bool again = false;
            for (int64_t u = 0; u < complete * n_tx; ++u) {
                const int64_t item = (u / n_tx) * per + u % n_tx;
                signal_ptr& x = work[u / n_tx].tx_conv[u % n_tx];
                if (x && plan.kept[u] == start_spectrum) continue;
                allocated -= trial_allocs[item];
                x.reset();
                again = again || work[u / n_tx].tx_resp[u % n_tx];
            }
            if (again) {
                b = for_each_point(team, complete * n_tx, [&](int w, int64_t item) {
                    release_before(w);
                    const signal* t = work[item / n_tx].tx_resp[item % n_tx].get();
                    signal_ptr& x = work[item / n_tx].tx_conv[item % n_tx];
                    if (!t || x) return;
                    x = convolve_with_kept(*team.states[w], *t, job.p2, *plan.kept[item]);
                    detach_signal(x);
                    now.conv_maker[item] = w;
                });
                complete = std::min(complete, b.first_failed / n_tx);
                allocated += b.allocs_before(complete * n_tx);
            }
        }
        const int64_t planned = first_use[complete];

        // Only storage can fail here, and a sum that lost its storage cannot be rebuilt: the
        // command ends with the error of the failed pair.
        std::vector<std::string> failure(groups.size());
        const point_outcome c = for_each_point(team, static_cast<int64_t>(groups.size()), [&](int w, int64_t g) {
            release_before(w);
            sim_state& ws = *team.states[w];
            const std::size_t j = groups[g].first;
            const std::size_t k = groups[g].second;
            const std::size_t jk = j * job.n_rx + k;
            const std::size_t kj = k * job.n_rx + j;
            // The pair's sum, in its column or as a signal: its first echo (the plain loop's
            // sum is that echo), then each later one scaled and added.
            auto first = [&](std::size_t col, signal_ptr y) {
                if (!cols) r[col] = std::move(y);
                else if (y) cols->put(col, *y);
            };
            auto add = [&](std::size_t col, const signal& y, double a_i) {
                if (cols) sums_made[g] += cols->add(col, y, a_i);
                else r[col] = add_scaled(ws, std::move(r[col]), y, a_i);
            };
            if (cols && c0 == 0) {
                // The columns' first touch, by the members that fill them.
                std::fill_n(cols->out + jk * cols->rows, cols->rows, 0.0);
                if (job.one_aperture) std::fill_n(cols->out + kj * cols->rows, cols->rows, 0.0);
            }
            sums_made[g] = 0;
            try {
                for (int64_t i = 0; i < complete; ++i) {
                    const std::size_t global = static_cast<std::size_t>(c0 + i);
                    const scatterer_work& sw = work[i];
                    const std::vector<signal_ptr>& rx_resp = sw.receive(job.one_aperture);
                    // Where pair (jj, kk) of this scatterer is in the plain loop's order.
                    auto use_of = [&](std::size_t jj, std::size_t kk) {
                        const bool mirrored = job.one_aperture && global > 0;
                        const std::size_t before = mirrored ? jj * job.n_rx - jj * (jj - 1) / 2 + (kk - jj)
                                                            : jj * job.n_rx + kk;
                        return first_use[i] + static_cast<int64_t>(before);
                    };
                    auto echo = [&](std::size_t jj, std::size_t kk, double scale) -> signal_ptr {
                        const signal* t = sw.tx_resp[jj].get();
                        const signal* q = rx_resp[kk].get();
                        if (t == nullptr || q == nullptr) return nullptr;
                        signal_ptr A;
                        if (ws.use_att) A = attenuate_spectrum(ws, *plan.kept[use_of(jj, kk)], 2 * static_cast<int64_t>(t->start),
                                                               static_cast<int64_t>(job.p2.n) + t->n, q->n);
                        return pair_echo(ws, job, *t, *q, sw.tx_conv[jj].get(), std::move(A), scale);
                    };
                    const double a_i = job.sc.amplitudes[global] / st.fs;
                    if (global == 0) {
                        first(jk, echo(j, k, a_i));
                        if (job.one_aperture && k != j) first(kj, echo(k, j, a_i));
                    } else if (const signal_ptr y = echo(j, k, 1.0)) {
                        add(jk, *y, a_i);
                        if (job.one_aperture && k != j) add(kj, *y, a_i);
                    }
                }
            } catch (const host_error& e) {
                failure[g] = e.what();
            } catch (...) {
                // A storage failure, whose report a worker cannot print.
                failure[g] = msg::no_signal_storage;
            }
            detach_signal(r[jk]);
            if (job.one_aperture) detach_signal(r[kj]);
        });
        for (const std::string& text : failure)
            if (!text.empty()) throw host_error(text);

        allocated += a.allocs_before(complete * per) + c.allocs_before(static_cast<int64_t>(groups.size()));
        for (const int64_t made : sums_made) allocated += made;
        for (int64_t u = 0; u < planned; ++u) allocated += plan.made_count[u];
        allocated -= keep_planned_spectrum(st, plan, static_cast<std::size_t>(planned), S);
        for (int64_t i = 0; i < complete; ++i) {
            // What the scatterer's element responses printed, in the plain loop's order.
            for (int64_t e = 0; e < per; ++e) a.show_printed(st, i * per + e);
            progress_report(st, clock, c0 + i, m);
        }
        if (complete < n) {
            if (cols) cols->hand_over(st, job, r);
            take_signals(st, r, allocated);
            result = c0 + complete;
            break;
        }
        count_signals(st, allocated);
    }
    // The last chunks' signals, each on the thread that made it.
    team.run([&](int w) {
        for (chunk_signals& held : chunks) held.release_made_by(w);
    });
    written = cols && result == m;
    if (written) st.io->create_result(1, 1, 1)[0] = columns.any ? static_cast<double>(columns.s_min) / (st.fs / job.d) : 0.0;
    return result;
}

}  // namespace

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
