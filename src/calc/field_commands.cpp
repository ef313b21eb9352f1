// The spatial impulse response at a list of points (4001): one column per point on a common
// sample axis and the time of its first row. The pulse-convolved fields are in pulse_field.cpp.
#include <algorithm>
#include <cstddef>
#include <limits>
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
#include "calc/field_columns.h"
#include "calc/parallel_points.h"
#include "calc/point_response.h"
#include "calc/progress.h"
#include "calc/response_bound.h"

namespace ekvara {
namespace {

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

// The columns of the points that decide calc_h's sample axis, made before the others: the
// earliest start and the latest end over all points' responses.
struct axis_columns {
    std::vector<signal_ptr> columns;  // detached; by point, where made
    std::vector<char> made;           // 1 for a point made here
    std::vector<int64_t> allocs;      // signals each point made allocated
};

// calc_h's result made before its main loop, where the bounds of response_bound.h hold: an
// aperture of rectangles only, without attenuation (which turns each response into a
// transform of a length of its own). Every point's bound is found (from the whole aperture's
// reach where its focusing is not dynamic: a few operations per point; else from each
// element's, on the team). A few points of the lowest and the highest bounds tell a sample that
// the earliest start surely reaches and one that the latest end surely reaches; the team then
// makes the responses of the points whose bounds reach beyond those, where their own elements'
// bounds do too. The rest cannot hold an extreme. The responses made are kept for the loop.
// Where one of them fails (the loop repeats the failure on the calling thread, as the plain
// loop meets it) or prints, or the host cannot give the result: null, and the call goes on in
// the held form.
std::unique_ptr<direct_field_result> direct_response_result(sim_state& st, point_workers& team, const aperture& ap,
                                                            const std::vector<point3>& points,
                                                            const point_signal& column, axis_columns& kept) {
    if (!ap.has_rect || ap.has_tri || ap.has_lines || st.use_att || points.empty()) return nullptr;
    const int64_t total = static_cast<int64_t>(points.size());
    const aperture_reach reach = reach_of(st, ap);
    const auto fine_bound = [&](int w, std::size_t i) {
        point_scratch& scratch = team.scratch[static_cast<std::size_t>(w)];
        return rect_response_bound(st, ap, reach, points[i], scratch.delays, scratch.apods);
    };
    std::vector<sample_bound> bounds(points.size());
    if (reach.whole) {
        for (std::size_t i = 0; i < points.size(); ++i) bounds[i] = coarse_response_bound(st, reach, points[i]);
    } else {
        const point_outcome b = for_each_point(team, total, [&](int w, int64_t i) {
            bounds[static_cast<std::size_t>(i)] = fine_bound(w, static_cast<std::size_t>(i));
        });
        if (b.first_failed < total) return nullptr;
    }

    // What the points of the lowest and of the highest bounds surely reach.
    std::vector<int64_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int64_t>(i);
    // Eight at each end, on this thread: each costs a few operations per element.
    const std::ptrdiff_t few = static_cast<std::ptrdiff_t>(std::min<std::size_t>(order.size(), 8));
    const auto bound_of = [&](int64_t i) -> const sample_bound& { return bounds[static_cast<std::size_t>(i)]; };
    int64_t start_at_most = std::numeric_limits<int64_t>::max();
    int64_t end_at_least = std::numeric_limits<int64_t>::min();
    const auto probe = [&] {
        for (auto i = order.begin(); i != order.begin() + few; ++i) {
            const sample_reach r = rect_response_reach(st, ap, points[static_cast<std::size_t>(*i)],
                                                       team.scratch[0].delays, team.scratch[0].apods);
            if (!r.known) continue;
            start_at_most = std::min(start_at_most, r.start_at_most);
            end_at_least = std::max(end_at_least, r.end_at_least);
        }
    };
    std::nth_element(order.begin(), order.begin() + few - 1, order.end(),
                     [&](int64_t x, int64_t y) { return bound_of(x).lo < bound_of(y).lo; });
    probe();
    std::nth_element(order.begin(), order.begin() + few - 1, order.end(),
                     [&](int64_t x, int64_t y) { return bound_of(x).hi > bound_of(y).hi; });
    probe();

    // The responses of every point whose bound reaches beyond.
    const auto beyond = [&](const sample_bound& q) {
        return !q.absent() && (q.lo <= start_at_most || q.hi >= end_at_least);
    };
    std::vector<int64_t> which;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (beyond(bounds[i])) which.push_back(static_cast<int64_t>(i));
    kept.columns.resize(points.size());
    kept.made.assign(points.size(), 0);
    kept.allocs.assign(points.size(), 0);
    const point_outcome o = for_each_point(team, static_cast<int64_t>(which.size()), [&](int w, int64_t k) {
        const std::size_t i = static_cast<std::size_t>(which[static_cast<std::size_t>(k)]);
        if (reach.whole && !beyond(fine_bound(w, i))) return;
        signal_ptr s = column(*team.states[static_cast<std::size_t>(w)], static_cast<int64_t>(i),
                              team.scratch[static_cast<std::size_t>(w)]);
        detach_signal(s);
        kept.columns[i] = std::move(s);
        kept.made[i] = 1;
    });
    if (o.first_failed < static_cast<int64_t>(which.size()) || !o.printed.empty()) {
        kept = axis_columns{};
        return nullptr;
    }
    sample_axis axis;
    for (std::size_t k = 0; k < which.size(); ++k) {
        const std::size_t i = static_cast<std::size_t>(which[k]);
        kept.allocs[i] = o.allocs[k];
        if (const signal* s = kept.columns[i].get()) axis.widen(s->start, s->n);
    }
    std::unique_ptr<direct_field_result> direct = direct_field_result::open(st, points.size(), axis.span());
    if (!direct) kept = axis_columns{};
    return direct;
}

// calc_h's columns 0 .. total-1 on the team, each written into `direct` by the member that
// made it (or took it from `kept`) and released there, reported in point order as they
// finish; beside them the members make the result's storage resident, a stretch each, a few
// ahead of the columns (direct_items).
// Returns the first point whose calculation failed (total when none did): st's serial count
// advances by the signals of the points before it, and the columns written before it count in
// st as held.
int64_t parallel_direct_columns(sim_state& st, point_workers& team, direct_field_result& direct,
                                axis_columns& kept, progress_clock& clock, const point_signal& column) {
    const int64_t total = static_cast<int64_t>(kept.made.size());
    const std::vector<int64_t> items = direct_items(&direct, kept.made.size());
    const point_outcome o = for_each_point(team, static_cast<int64_t>(items.size()), [&](int w, int64_t k) {
        const int64_t i = items[static_cast<std::size_t>(k)];
        if (i < 0) {
            direct.prepare_stretch(static_cast<std::size_t>(-1 - i));
            return;
        }
        const std::size_t j = static_cast<std::size_t>(i);
        signal_ptr s = kept.made[j] ? std::move(kept.columns[j])
                                    : column(*team.states[static_cast<std::size_t>(w)], i,
                                             team.scratch[static_cast<std::size_t>(w)]);
        if (!direct.write(j, s.get())) throw host_error(msg::index_out_of_range);
    }, [&](int64_t k, int64_t) {
        const int64_t i = items[static_cast<std::size_t>(k)];
        if (i >= 0) progress_report(st, clock, i, total);
    });
    // The columns before the first item that failed (a stretch never fails).
    int64_t done = 0;
    for (int64_t k = 0; k < o.first_failed; ++k)
        if (items[static_cast<std::size_t>(k)] >= 0) ++done;
    int64_t allocated = o.allocs_before(o.first_failed);
    for (int64_t i = 0; i < done; ++i) allocated += kept.allocs[static_cast<std::size_t>(i)];
    count_signals(st, allocated);
    if (done < total) direct.hold(st, static_cast<std::size_t>(done));
    return done;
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
    std::vector<int> makers(points.size(), 0);
    const int64_t total = static_cast<int64_t>(points.size());
    const point_signal column = [&](sim_state& s, int64_t j, point_scratch& scratch) {
        signal_ptr h = point_response(s, ap, points[j], scratch);
        return (s.use_att && h) ? attenuated_response(s, std::move(h)) : std::move(h);
    };
    const std::unique_ptr<point_workers> team = point_team(st, total);
    axis_columns kept;
    std::unique_ptr<direct_field_result> direct =
        team ? direct_response_result(st, *team, ap, points, column, kept) : nullptr;
    int64_t j = 0;
    if (direct)
        j = parallel_direct_columns(st, *team, *direct, kept, clock, column);
    else if (team)
        j = parallel_columns(st, *team, columns, makers, clock, column);
    kept = axis_columns{};
    point_scratch scratch;
    for (; j < total; ++j) {
        place_column(st, columns, direct.get(), j, column(st, j, scratch));
        progress_report(st, clock, j, total);
    }
    time_used_report(st, clock, 21);
    finish_field(st, columns, direct.get(), team.get(), makers);
}

}  // namespace ekvara
