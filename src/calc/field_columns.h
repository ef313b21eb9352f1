// The column loops shared by the field calculations of field_commands.cpp and
// pulse_field.cpp: a point's signal made on any member of a team, the columns held or written
// straight into the result, and the result finished.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "aperture/simulator.h"
#include "base/sim_state.h"
#include "calc/calc_common.h"
#include "calc/parallel_points.h"
#include "calc/point_response.h"
#include "calc/progress.h"
#include "signal/signal.h"

namespace ekvara {

// The signal of one point, made in the given state with the given scratch.
using point_signal = std::function<signal_ptr(sim_state&, int64_t, point_scratch&)>;

// A finished column as it waits for the result matrix: no storage beyond its samples, out of
// every accounting so that any thread may release it.
void hand_over(signal_ptr& s);

// After a parallel loop whose points before `done` succeeded: st's serial count advances by
// the `allocated` signals of those points, as in the plain loop. When a point failed (done <
// total), st takes over the columns before it, as the plain loop would hold them there, and
// the rest are dropped: the caller goes on from `done` on its own state, which repeats the
// failure with its report. Without a failure the columns stay out of st's accounting until
// the result takes them.
void settle_columns(sim_state& st, std::vector<signal_ptr>& columns, int64_t done, int64_t allocated);

// Columns 0 .. total-1 from `column` on the team, reported in point order as they finish;
// makers[i] names the member that made column i. Returns the first point whose calculation
// failed (total when none did); see settle_columns.
int64_t parallel_columns(sim_state& st, point_workers& team, std::vector<signal_ptr>& columns,
                         std::vector<int>& makers, progress_clock& clock, const point_signal& column);

// The items of a team loop over columns 0 .. columns-1 (j >= 0 for column j, in increasing
// order) and, with a direct result, -1 - b for stretch b of its storage, made resident by one
// member (direct_field_result::prepare_stretch) a few stretches ahead of the first column that
// reaches it: so the fresh pages are cleared along the loop, a few at a time beside the
// columns' work, not all at once at its start, when every member would wait for memory.
std::vector<int64_t> direct_items(const direct_field_result* direct, std::size_t columns);

// Column j of a plain loop, made in st: into the direct result when there is one, else held.
void place_column(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct, int64_t j,
                  signal_ptr s);

// The result of a loop: the direct one finished, or the held columns written.
void finish_field(sim_state& st, std::vector<signal_ptr>& columns, direct_field_result* direct,
                  point_workers* team, const std::vector<int>& makers);

// The team of a loop over `total` points, if it has more than one thread.
std::unique_ptr<point_workers> point_team(simulator& st, int64_t total);

}  // namespace ekvara
