// The basic field calculations at a list of points: the spatial impulse response (4001), the
// emitted pressure field (4002) and the pulse-echo field (4003). Each returns one column per
// point on a common sample axis and the time of its first row. The last two also in two
// steps, for field maps computed in pieces (pulse_field_responses, pulse_field_columns).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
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
#include "calc/parallel_points.h"
#include "calc/point_response.h"
#include "calc/progress.h"
#include "calc/response_bound.h"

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

// A finished column as it waits for the result matrix: no storage beyond its samples, out of
// every accounting so that any thread may release it.
void hand_over(signal_ptr& s) {
    if (!s) return;
    trim_storage(*s);
    detach_signal(s);
}

// After a parallel loop whose points before `done` succeeded: st's serial count advances by
// the `allocated` signals of those points, as in the plain loop. When a point failed (done <
// total), st takes over the columns before it, as the plain loop would hold them there, and
// the rest are dropped: the caller goes on from `done` on its own state, which repeats the
// failure with its report. Without a failure the columns stay out of st's accounting until
// the result takes them.
void settle_columns(sim_state& st, std::vector<signal_ptr>& columns, int64_t done, int64_t allocated) {
    const int64_t total = static_cast<int64_t>(columns.size());
    if (done == total) {
        count_signals(st, allocated);
        return;
    }
    for (int64_t i = done; i < total; ++i) columns[i].reset();
    take_signals(st, columns, allocated);
}

// Columns 0 .. total-1 from `column` on the team, reported in point order as they finish;
// makers[i] names the member that made column i. Returns the first point whose calculation
// failed (total when none did); see settle_columns.
int64_t parallel_columns(sim_state& st, point_workers& team, std::vector<signal_ptr>& columns,
                         std::vector<int>& makers, progress_clock& clock, const point_signal& column) {
    const int64_t total = static_cast<int64_t>(columns.size());
    const point_outcome o = for_each_point(team, total, [&](int w, int64_t i) {
        signal_ptr s = column(*team.states[w], i, team.scratch[w]);
        hand_over(s);
        columns[i] = std::move(s);
        makers[i] = w;
    }, [&](int64_t i, int64_t) { progress_report(st, clock, i, total); });
    settle_columns(st, columns, o.first_failed, o.allocs_before(o.first_failed));
    return o.first_failed;
}

// The responses of the first step of parallel_pulse_columns, held until their convolutions.
// Each member copies the responses it makes, one after another, into blocks of its own (the
// responses themselves go back into the member's reuse of storage). Points are handed out in
// order in both steps, so the blocks empty in turn, and a block's pages go back to the system
// as soon as every response in it has been read. Held as signals, the responses' memory would
// stay with the process beside the result the columns are written into.
class held_responses {
  public:
    held_responses(std::size_t points, std::size_t members) : entries_(points), blocks_(members) {}

    // Member w keeps point i's response (absent: nothing to keep).
    void keep(std::size_t w, std::size_t i, const signal* d) {
        if (d == nullptr) return;
        const std::size_t n = static_cast<std::size_t>(d->n);
        std::vector<std::unique_ptr<block>>& own = blocks_[w];
        if (own.empty() || own.back()->samples.size() - own.back()->used < n) {
            own.push_back(std::make_unique<block>());
            own.back()->samples.resize(std::max(block_samples, n));
        }
        block& b = *own.back();
        std::copy(d->data.begin(), d->data.begin() + d->n, b.samples.begin() + static_cast<std::ptrdiff_t>(b.used));
        entries_[i] = entry{&b, b.used, d->start, d->n, d->fs};
        b.used += n;
        b.unread.fetch_add(1, std::memory_order_relaxed);
    }

    // Point i's response into `into` (false where it has none), once per point, on any member.
    bool take(std::size_t i, signal& into) {
        const entry& e = entries_[i];
        if (e.from == nullptr) return false;
        const double* p = e.from->samples.data() + e.offset;
        into.data.assign(p, p + e.n);
        into.start = static_cast<int32_t>(e.start);
        into.n = static_cast<int32_t>(e.n);
        into.fs = e.fs;
        if (e.from->unread.fetch_sub(1, std::memory_order_acq_rel) == 1)
            give_back_pages(e.from->samples.data(), e.from->samples.size());
        return true;
    }

  private:
    static constexpr std::size_t block_samples = std::size_t{32} << 10;  // 256 kB
    struct block {
        std::vector<double> samples;
        std::size_t used = 0;
        std::atomic<int64_t> unread{0};
    };
    struct entry {
        block* from = nullptr;
        std::size_t offset = 0;
        int64_t start = 0;
        int64_t n = 0;
        double fs = 0.0;
    };
    std::vector<entry> entries_;
    std::vector<std::vector<std::unique_ptr<block>>> blocks_;  // by member
};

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
// finish; before them the members make the result's storage resident, a stretch each.
// Returns the first point whose calculation failed (total when none did): st's serial count
// advances by the signals of the points before it, and the columns written before it count in
// st as held.
int64_t parallel_direct_columns(sim_state& st, point_workers& team, direct_field_result& direct,
                                axis_columns& kept, progress_clock& clock, const point_signal& column) {
    const int64_t total = static_cast<int64_t>(kept.made.size());
    const int64_t stretches = static_cast<int64_t>(direct.stretches());
    const point_outcome o = for_each_point(team, stretches + total, [&](int w, int64_t item) {
        if (item < stretches) {
            direct.prepare_stretch(static_cast<std::size_t>(item));
            return;
        }
        const int64_t i = item - stretches;
        const std::size_t k = static_cast<std::size_t>(i);
        signal_ptr s = kept.made[k] ? std::move(kept.columns[k])
                                    : column(*team.states[static_cast<std::size_t>(w)], i,
                                             team.scratch[static_cast<std::size_t>(w)]);
        if (!direct.write(k, s.get())) throw host_error(msg::index_out_of_range);
    }, [&](int64_t item, int64_t) {
        if (item >= stretches) progress_report(st, clock, item - stretches, total);
    });
    const int64_t done = std::max<int64_t>(0, o.first_failed - stretches);
    int64_t allocated = o.allocs_before(stretches + done);
    for (int64_t i = 0; i < done; ++i) allocated += kept.allocs[static_cast<std::size_t>(i)];
    count_signals(st, allocated);
    if (done < total) direct.hold(st, static_cast<std::size_t>(done));
    return done;
}

// The pulse-convolved columns of calc_hp and calc_hhp on the team: (A) the responses of all
// points in parallel; (B) on this thread, in point order, the kept pulse spectrum each point
// uses, grown where the plain loop grows it (new ones made aside); (C) the convolutions in
// parallel against those read-only spectra, reported in point order as they finish, each
// after what its response printed. The columns and the final S are those of the plain loop,
// bit for bit. When every response is made and planned, the spans of all columns are known
// after (B): `direct` then holds the result, made for them, and each member writes its column
// straight into it and releases it; otherwise the columns are held as parallel_columns holds
// them (makers noted likewise). With `used`, the kept length each point that succeeded was
// convolved with is noted in it (0 for none). Returns the first point whose calculation failed
// (total when none did); the caller goes on from there.
int64_t parallel_pulse_columns(sim_state& st, point_workers& team, std::vector<signal_ptr>& columns,
                               std::vector<int>& makers, std::unique_ptr<direct_field_result>& direct,
                               progress_clock& clock, const signal& pulse, signal_ptr& S,
                               const point_signal& response, std::vector<int64_t>* used = nullptr) {
    const int64_t total = static_cast<int64_t>(columns.size());
    held_responses held(columns.size(), team.states.size());
    std::vector<signal_span> d(columns.size());  // the responses' spans
    point_outcome a = for_each_point(team, total, [&](int w, int64_t i) {
        const signal_ptr s = response(*team.states[w], i, team.scratch[w]);
        held.keep(static_cast<std::size_t>(w), static_cast<std::size_t>(i), s.get());
        d[i] = signal_span_of(s.get());
    });

    std::size_t ready = static_cast<std::size_t>(a.first_failed);
    sim_state spectra;  // where the new kept spectra are made before their point is reached
    copy_settings(spectra, st);
    const std::vector<spectrum_use> uses = pulse_uses(st, pulse, d, ready);
    kept_spectra plan = plan_kept_spectra(spectra, pulse, S.get(), uses, ready);
    if (plan.ready == columns.size()) {
        // Every point's column is its response convolved with the pulse (a zero signal of the
        // pulse's span without one), attenuated or not.
        std::vector<signal_span> spans(columns.size());
        for (std::size_t i = 0; i < spans.size(); ++i) spans[i] = convolution_span(d[i], signal_span_of(&pulse));
        direct = direct_field_result::open(st, spans);
    }

    std::vector<signal> taken(team.states.size());  // each member's response at hand
    const point_outcome c = for_each_point(team, static_cast<int64_t>(plan.ready), [&](int w, int64_t i) {
        sim_state& ws = *team.states[w];
        signal& r = taken[static_cast<std::size_t>(w)];
        signal_ptr out;
        if (!held.take(static_cast<std::size_t>(i), r)) {
            out = convolve_signals(ws, nullptr, &pulse);
        } else if (ws.use_att) {
            signal_ptr A = attenuate_spectrum(ws, *plan.kept[i], r.start, r.n, 0);
            out = convolve_with_spectrum(ws, &r, &pulse, A);
        } else {
            out = convolve_with_kept(ws, r, pulse, *plan.kept[i]);
        }
        if (direct) {
            // Released into the member's own reuse of storage for its next column.
            if (!direct->write(static_cast<std::size_t>(i), out.get())) throw host_error(msg::index_out_of_range);
            return;
        }
        hand_over(out);
        columns[i] = std::move(out);
        makers[i] = w;
    }, [&](int64_t i, int64_t) {
        a.show_printed(st, i);  // what the point's response printed
        progress_report(st, clock, i, total);
    });

    const int64_t done = c.first_failed;
    if (used)
        for (int64_t i = 0; i < done; ++i)
            if (plan.kept[i]) (*used)[i] = plan.kept[i]->n;
    int64_t allocated = a.allocs_before(done) + c.allocs_before(done);
    for (int64_t i = 0; i < done; ++i) allocated += plan.made_count[i];
    allocated -= keep_planned_spectrum(st, plan, static_cast<std::size_t>(done), S);
    if (!direct) {
        settle_columns(st, columns, done, allocated);
    } else {
        count_signals(st, allocated);
        if (done < total) direct->hold(st, static_cast<std::size_t>(done));
    }
    return done;
}

// Column j of a plain loop, made in st: into the direct result when there is one, else held.
void place_column(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct, int64_t j,
                  signal_ptr s) {
    if (direct)
        direct->write_held(st, static_cast<std::size_t>(j), std::move(s));
    else
        columns[static_cast<std::size_t>(j)] = std::move(s);
}

// The result of a loop: the direct one finished, or the held columns written.
void finish_field(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct,
                  point_workers* team, const std::vector<int>& makers) {
    if (direct)
        direct->finish(st);
    else
        write_field_result(st, columns, first_fs(st, columns), team, &makers);
}

// A call of calc_hp or calc_hhp read as the command reads it, up to its pulse: the points, the
// progress clock, the pulse and the apertures whose responses are convolved with it (rx null
// for calc_hp).
struct pulse_field_call {
    std::vector<point3> points;
    progress_clock clock;
    signal_ptr pulse;
    const aperture* tx = nullptr;
    const aperture* rx = nullptr;
    int report_blanks = 0;  // of the time-used report
};

pulse_field_call read_pulse_field(simulator& st, const command_args& a, bool pulse_echo) {
    pulse_field_call c;
    if (!pulse_echo) {
        debug_message(st, "Calculating emitted ultrasound field. Calling calc_hp");
        require_args(a, 3, "calculate emitted ultrasound field");
        check_medium(st);
        c.tx = &lookup_aperture(st, scalar_arg(a, 1));
        c.points = read_points(a, 2);
        st.calc_kind = 1;
        c.clock = start_progress(st);
        c.pulse = convolve_signals(st, c.tx->impulse.get(), c.tx->excitation.get());
        c.report_blanks = 25;
        return c;
    }
    debug_message(st, "Calculating h*h*p. Calling calc_hhp");
    require_args(a, 4, "calculate pulse-echo field");
    check_medium(st);
    c.tx = &lookup_aperture(st, scalar_arg(a, 1));
    c.rx = &lookup_aperture(st, scalar_arg(a, 2));
    c.points = read_points(a, 3);
    st.calc_kind = 2;
    c.clock = start_progress(st);
    {
        const signal_ptr tx_pulse = convolve_signals(st, c.tx->impulse.get(), c.tx->excitation.get());
        c.pulse = convolve_signals(st, c.rx->impulse.get(), tx_pulse.get());
    }
    c.report_blanks = 33;
    return c;
}

// The response point i of the call convolves with the pulse: calc_hp's spatial impulse
// response, calc_hhp's transmit response convolved with the receive one (with itself for one
// aperture both ways).
point_signal pulse_field_response(const pulse_field_call& c) {
    if (!c.rx)
        return [&c](sim_state& s, int64_t i, point_scratch& scratch) {
            return point_response(s, *c.tx, c.points[static_cast<std::size_t>(i)], scratch);
        };
    return [&c](sim_state& s, int64_t i, point_scratch& scratch) {
        const point3& P = c.points[static_cast<std::size_t>(i)];
        const bool same = c.tx == c.rx;
        signal_ptr h1 = point_response(s, *c.tx, P, scratch);
        signal_ptr h2 = same ? nullptr : point_response(s, *c.rx, P, scratch);
        return convolve_signals(s, h1.get(), same ? h1.get() : h2.get());
    };
}

// The team of a loop over `total` points, if it has more than one thread.
std::unique_ptr<point_workers> point_team(simulator& st, int64_t total) {
    const int threads = point_threads(st, total);
    return threads > 1 ? std::make_unique<point_workers>(st, threads) : nullptr;
}

// The rest of a call: each point's response (made by `response`) convolved with the pulse
// through the kept spectrum S (none yet: made at the first point with a response), on the team
// or in point order on this thread, and the results written. With `used`, the kept length each
// point was convolved with is noted in it (0 for none).
void convolved_field(simulator& st, pulse_field_call& c, const point_signal& response, signal_ptr S,
                     std::vector<int64_t>* used) {
    std::vector<signal_ptr> columns(c.points.size());
    std::vector<int> makers(c.points.size(), 0);
    const int64_t total = static_cast<int64_t>(c.points.size());
    std::unique_ptr<direct_field_result> direct;
    const std::unique_ptr<point_workers> team = point_team(st, total);
    int64_t j = team ? parallel_pulse_columns(st, *team, columns, makers, direct, c.clock, *c.pulse, S, response, used)
                     : 0;
    point_scratch scratch;
    for (; j < total; ++j) {
        signal_ptr d = response(st, j, scratch);
        signal_ptr column = convolve_with_pulse(st, d.get(), *c.pulse, S);
        if (used && d) (*used)[j] = S->n;
        d.reset();
        place_column(st, columns, direct.get(), j, std::move(column));
        progress_report(st, c.clock, j, total);
    }
    time_used_report(st, c.clock, c.report_blanks);
    c.pulse.reset();
    S.reset();
    finish_field(st, columns, direct.get(), team.get(), makers);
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

void cmd_calc_hp(simulator& st, const command_args& a) {
    pulse_field_call c = read_pulse_field(st, a, false);
    convolved_field(st, c, pulse_field_response(c), nullptr, nullptr);
}

void cmd_calc_hhp(simulator& st, const command_args& a) {
    pulse_field_call c = read_pulse_field(st, a, true);
    signal_ptr S;
    std::vector<signal_ptr> columns(c.points.size());
    std::vector<int> makers(c.points.size(), 0);
    const int64_t total = static_cast<int64_t>(c.points.size());
    std::unique_ptr<direct_field_result> direct;
    const std::unique_ptr<point_workers> team = point_team(st, total);
    int64_t j = team ? parallel_pulse_columns(st, *team, columns, makers, direct, c.clock, *c.pulse, S,
                                              pulse_field_response(c))
                     : 0;
    const bool same = c.tx == c.rx;
    point_scratch scratch;
    for (; j < total; ++j) {
        signal_ptr h1 = point_response(st, *c.tx, c.points[j], scratch);
        signal_ptr h2 = same ? nullptr : point_response(st, *c.rx, c.points[j], scratch);
        // One aperture for both ways: the response is convolved with itself.
        signal_ptr d = convolve_signals(st, h1.get(), same ? h1.get() : h2.get());
        signal_ptr column = convolve_with_pulse(st, d.get(), *c.pulse, S);
        d.reset();
        h1.reset();
        h2.reset();
        place_column(st, columns, direct.get(), j, std::move(column));
        progress_report(st, c.clock, j, total);
    }
    time_used_report(st, c.clock, c.report_blanks);
    c.pulse.reset();
    S.reset();
    finish_field(st, columns, direct.get(), team.get(), makers);
}

void pulse_field_responses(simulator& st, const command_args& a, bool pulse_echo, pulse_responses& out) {
    pulse_field_call c = read_pulse_field(st, a, pulse_echo);
    const int64_t total = static_cast<int64_t>(c.points.size());
    const point_signal response = pulse_field_response(c);
    std::vector<signal_ptr> d(c.points.size());
    std::vector<int> makers(c.points.size(), 0);
    const std::unique_ptr<point_workers> team = point_team(st, total);
    int64_t j = team ? parallel_columns(st, *team, d, makers, c.clock, response) : 0;
    point_scratch scratch;
    for (; j < total; ++j) {
        d[j] = response(st, j, scratch);
        progress_report(st, c.clock, j, total);
    }
    time_used_report(st, c.clock, c.report_blanks);

    // What each point asks of the kept spectrum, as one call decides it (plan_kept_spectra).
    std::size_t ready = d.size();
    const std::vector<spectrum_use> uses = pulse_uses(st, *c.pulse, d, ready);
    if (ready < d.size()) throw host_error(msg::index_out_of_range);
    out.needed.assign(d.size(), 0);
    out.opening.assign(d.size(), 0);
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (uses[i].total == 0) continue;
        out.needed[i] = next_pow2(st, uses[i].need, 0);
        out.opening[i] = std::max(next_pow2(st, uses[i].total, 0), out.needed[i]);
    }
    for (signal_ptr& s : d) detach_signal(s);
    out.responses = std::move(d);
}

void pulse_field_columns(simulator& st, const command_args& a, bool pulse_echo,
                         const std::vector<response_view>& responses, int64_t start_length,
                         std::vector<int64_t>& used) {
    pulse_field_call c = read_pulse_field(st, a, pulse_echo);
    if (responses.size() != c.points.size()) throw host_error(msg::index_out_of_range);
    // The given responses, as the points' own would be made in the state that convolves them.
    const point_signal response = [&responses](sim_state& s, int64_t i, point_scratch&) -> signal_ptr {
        const response_view& r = responses[static_cast<std::size_t>(i)];
        if (r.n == 0) return nullptr;
        signal_ptr d = new_signal(s, r.n, r.start);
        std::copy(r.samples, r.samples + r.n, d->data.begin());
        return d;
    };
    used.assign(c.points.size(), 0);
    convolved_field(st, c, response, start_length > 0 ? signal_spectrum(st, *c.pulse, start_length) : nullptr, &used);
}

}  // namespace ekvara
