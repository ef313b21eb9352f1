// What every calculation command shares: checks of the medium and of the points, and the
// result layout on a common sample axis.
#pragma once

#include <vector>

#include "base/host.h"
#include "base/point3.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// "Error: Speed of sound and sampling frequency must be positive and finite" otherwise.
void check_medium(const sim_state& st);

// Argument i as M points (rows of an M x 3 matrix, columns x, y, z). Fewer than 3 columns or
// non-finite coordinates end the command with their errors.
std::vector<point3> read_points(const command_args& a, int i);

struct point_workers;

// Result 0: (e_max - s_min + 1) x columns.size(), column j holding columns[j] from row
// start_j - s_min on (absent columns are zero and take no part in s_min, e_max; with no
// signal at all one zero row and start time 0). Result 1: 1 x 1, s_min / fs_first.
// The signals are released once their columns are written: on the calling thread, in column
// order, except that with `makers` (the team member that made each column) a detached column
// is released by the thread of the member that made it. With a team, the columns are written
// (zeros included) by the team's threads, each column by one thread, and the result storage is
// not zero-filled first.
void write_field_result(sim_state& st, std::vector<signal_ptr>& columns, double fs_first,
                        point_workers* team = nullptr, const std::vector<int>* makers = nullptr);

}  // namespace ekvara
