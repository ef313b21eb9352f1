// The inside angle of a line element as seen from a field point: at time t the sound from
// the element's plane comes from the circle of radius rho(t) = sqrt((c t)^2 - h^2) about the
// projection (x0, y0) of the point, and the response is c/(2 pi) times the total angle of the
// arcs of that circle that lie inside the element. The arcs are bounded by the angles at
// which the circle crosses the bounding lines; which arcs are inside changes only at the
// discontinuity times (corners, tangent points, the first arrival), so between them the list
// of bounding angles and their inside flags are kept and only the angles are recomputed.
#pragma once

#include <cstdint>
#include <vector>

#include "aperture/line_element.h"
#include "base/sim_state.h"

namespace ekvara {

// One root of the circle-line intersection A u^2 + B u + C = 0, C = c0 - rho^2. Entries 2k
// and 2k + 1 belong to bounding line k: u is the x of the crossing (non-vertical lines) or
// its y (vertical lines).
struct crossing_entry {
    int32_t line = 0;
    int16_t side = 0;              // 0: root (-B - s)/(2A); 1: root (s - B)/(2A)
    int16_t include_forward = 0;   // 1: the arc from this angle to the next one lies inside
    double four_a = 0.0;
    double inv_two_a = 0.0;
    double b = 0.0;
    double b_sq = 0.0;
    double c0 = 0.0;
};

// The working record of one line element at one field point. The vectors keep their storage
// from one element and point to the next.
struct line_solution {
    std::vector<double> times;   // discontinuity times, ascending, s
    int32_t n_angles = 0;
    std::vector<double> angles;  // current crossing angles in [0, 2 pi), ascending after a rebuild
    std::vector<int32_t> order;  // the entry of each angle
    std::vector<crossing_entry> entries;  // two per bounding line
    double radius = 0.0;     // rho of the last evaluation, m
    double radius_sq = 0.0;
    double c = 0.0;          // speed of sound, m/s
    double x0 = 0.0;         // projection of the field point in the element frame, m
    double y0 = 0.0;
    double h = 0.0;          // signed height of the point above the element's plane, m

    int32_t n_times() const { return static_cast<int32_t>(times.size()); }
};

// Fills `sol` for the field point whose element-frame position is (x0, y0, h): the
// discontinuity times (corners, feet of the perpendiculars on the boundary, and |h|/c when
// the projection lies inside), sorted, and the crossing entries.
void build_solution(const sim_state& st, const line_element& el, double x0, double y0, double h,
                    line_solution& sol);

// Two entries per bounding line with the coefficients of the circle-line quadratic for the
// projection (x0, y0); no angles yet.
void setup_crossing_entries(const line_element& el, line_solution& sol, double x0, double y0, double h);

// The crossing angles of the circle of radius sqrt(sol.radius_sq). With `rebuild` every
// entry is a candidate and the angles are sorted; otherwise only the listed angles are
// recomputed, and one that has wrapped across the direction 0 sets `rebuild` and starts over.
void find_angles(const line_element& el, line_solution& sol, bool& rebuild);

// The total angle (rad) of the arcs inside the element at time t. With `rebuild` the inside
// arcs are found afresh by testing their midpoints and the list is cut down to their
// bounding angles; otherwise the kept flags are summed.
double sum_solution(const line_element& el, line_solution& sol, double t, bool rebuild);

}  // namespace ekvara
