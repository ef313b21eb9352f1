// The result of calc_scat_all laid out before the sums are made, so that a team adds each
// pair's echoes straight into the pair's column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/host.h"
#include "base/messages.h"
#include "calc/parallel_points.h"
#include "calc/scat_all_pairs.h"
#include "signal/signal.h"

namespace ekvara {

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
                     const std::vector<std::pair<std::size_t, std::size_t>>& groups, result_columns& cols);

}  // namespace ekvara
