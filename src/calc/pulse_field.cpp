// The emitted pressure field (4002) and the pulse-echo field (4003) at a list of points: each
// point's response convolved with the pulse, one column per point on a common sample axis and
// the time of its first row. Also in two steps, for field maps computed in pieces
// (pulse_field_responses, pulse_field_columns).
#include <algorithm>
#include <atomic>
#include <cstddef>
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

namespace ekvara {
namespace {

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

    // The convolutions in point order and, with a direct result, each 2 MB stretch of its
    // storage made resident by one member, a few stretches before the columns that reach it.
    // A fresh large page of the result is cleared and mapped when first touched; written as
    // the columns finish, a page is first touched by several members at once (it holds a
    // hundred columns or so), and all of them wait for it: where the memory is new to the
    // machine as well (a virtual machine's host providing it), several milliseconds each.
    const std::vector<int64_t> items = direct_items(direct.get(), plan.ready);
    std::vector<signal> taken(team.states.size());  // each member's response at hand
    const point_outcome c = for_each_point(team, static_cast<int64_t>(items.size()), [&](int w, int64_t k) {
        const int64_t i = items[static_cast<std::size_t>(k)];
        if (i < 0) {
            direct->prepare_stretch(static_cast<std::size_t>(-1 - i));
            return;
        }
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
    }, [&](int64_t k, int64_t) {
        const int64_t i = items[static_cast<std::size_t>(k)];
        if (i < 0) return;
        a.show_printed(st, i);  // what the point's response printed
        progress_report(st, clock, i, total);
    });

    // The columns before the first item that failed (a stretch never fails).
    int64_t done = 0;
    for (int64_t k = 0; k < c.first_failed; ++k)
        if (items[static_cast<std::size_t>(k)] >= 0) ++done;
    if (used)
        for (int64_t i = 0; i < done; ++i)
            if (plan.kept[i]) (*used)[i] = plan.kept[i]->n;
    int64_t allocated = a.allocs_before(done) + c.allocs_before(c.first_failed);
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

// The end of a pulse field's point loop: the time-used report, the pulse and its kept
// spectrum released (in that order, as the debug report shows), and the result made.
void finish_pulse_field(simulator& st, pulse_field_call& c, signal_ptr& S, std::vector<signal_ptr>& columns,
                        direct_field_result* direct, point_workers* team, const std::vector<int>& makers) {
    time_used_report(st, c.clock, c.report_blanks);
    c.pulse.reset();
    S.reset();
    finish_field(st, columns, direct, team, makers);
}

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
    finish_pulse_field(st, c, S, columns, direct.get(), team.get(), makers);
}

}  // namespace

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
    finish_pulse_field(st, c, S, columns, direct.get(), team.get(), makers);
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
