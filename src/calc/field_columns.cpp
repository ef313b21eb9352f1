/*
 * Brings finished signals into a field result, whether a team or the calling thread made them. In
 * a team loop the member that made a column trims and detaches it, and settle_columns then leaves
 * the caller's state as a plain loop would. The caller resumes at the returned index, placing
 * further columns itself, and finishes the result last. With a direct result, columns placed by
 * the caller go into its storage instead of the vector.
 */
#include "calc/field_columns.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace ekvara {
namespace {

// Only the first column is asked; when it is absent the state's own rate is used, even if later
// columns are present.
double first_fs(const sim_state& st, const std::vector<signal_ptr>& columns) {
    return !columns.empty() && columns[0] ? columns[0]->fs : st.fs;
}

}  // namespace

void hand_over(signal_ptr& s) {
    if (!s) return;
    trim_storage(*s);
    detach_signal(s);
}

void settle_columns(sim_state& st, std::vector<signal_ptr>& columns, int64_t done, int64_t allocated) {
    const int64_t total = static_cast<int64_t>(columns.size());
    if (done == total) {
        count_signals(st, allocated);
        return;
    }
    // Members finish out of order, so with done = 4 column 6 may already exist; it is dropped
    // because the caller makes it again.
    for (int64_t i = done; i < total; ++i) columns[i].reset();
    take_signals(st, columns, allocated);
}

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

std::vector<int64_t> direct_items(const direct_field_result* direct, std::size_t columns) {
    constexpr std::size_t lead = 8;  // 16 MB: a few columns' worth of the result beyond those written
    const std::size_t stretches = direct ? direct->stretches() : 0;
    std::vector<int64_t> items;
    items.reserve(columns + stretches);
    std::size_t next = 0;  // the first stretch not yet placed
    for (std::size_t j = 0; j < columns; ++j) {
        if (direct) {
            const std::size_t want = std::min(stretches, direct->last_stretch_of(j) + 1 + lead);
            // Stretch 0 becomes -1, so no stretch can pass for column 0. If the last stretch of
            // column j is 2, stretches up to 10 (2 + lead) are queued before it, as far as they
            // exist; next only grows, so none is queued twice.
            for (; next < want; ++next) items.push_back(-1 - static_cast<int64_t>(next));
        }
        items.push_back(static_cast<int64_t>(j));
    }
    return items;
}

void place_column(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct, int64_t j,
                  signal_ptr s) {
    if (direct)
        direct->write_held(st, static_cast<std::size_t>(j), std::move(s));
    else
        columns[static_cast<std::size_t>(j)] = std::move(s);
}

void finish_field(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct,
                  point_workers* team, const std::vector<int>& makers) {
    if (direct)
        direct->finish(st);
    else
        write_field_result(st, columns, first_fs(st, columns), team, &makers);
}

std::unique_ptr<point_workers> point_team(simulator& st, int64_t total) {
    const int threads = point_threads(st, total);
    return threads > 1 ? std::make_unique<point_workers>(st, threads) : nullptr;
}

}  // namespace ekvara
