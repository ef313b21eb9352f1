// The layout of calc_scat_all's result from the spans of the element responses alone.
#include "calc/scat_all_columns.h"

#include <algorithm>
#include <atomic>

#include "calc/attenuation.h"
#include "calc/element_response.h"

namespace ekvara {
namespace {

// Where the echo of the pair of element responses t and q lies on the decimated axis: q
// convolved with the transmit side, t convolved with the pulse (whichever spectrum made it).
// The span is symmetric in t and q, so a mirrored pair's echo lies where the pair's own does.
signal_span echo_span(const pair_job& job, const signal_span& t, const signal_span& q) {
    return decimated_convolution_span(q, convolution_span(t, signal_span_of(&job.p2)), job.d);
}

}  // namespace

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
        // A scatterer's element responses an item: its spans lie together, and the bytes are
        // added once per scatterer, so that the threads seldom share a cache line.
        const point_outcome made = for_each_point(team, n, [&](int w, int64_t i) {
            int64_t bytes = 0;
            for (int64_t e = 0; e < per; ++e) {
                const bool transmit = e < n_tx;
                const signal_ptr s = element_response(*team.states[w], transmit ? job.tx : job.rx,
                                                      static_cast<int32_t>(transmit ? e : e - n_tx),
                                                      job.sc.points[p0 + i], team.scratch[w]);
                spans[i * per + e] = signal_span_of(s.get());
                if (!s) continue;
                // What a chunk holds of it: the response and, without attenuation, the
                // transmit side, convolved with the kept spectrum in transform storage.
                bytes += 8 * int64_t{s->n};
                if (transmit && !st.use_att) {
                    const int64_t total = int64_t{s->n} + job.p2.n;
                    if (!transform_length_possible(total)) throw host_error(msg::index_out_of_range);
                    bytes += 8 * next_pow2(*team.states[w], total, 0);
                }
            }
            chunk_bytes += bytes;
        });
        if (made.first_failed < n) return false;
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

}  // namespace ekvara
