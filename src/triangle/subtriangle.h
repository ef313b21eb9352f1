// The response of one sub-triangle O-A-B, where O is the projection of the field point onto
// the triangle's plane. At time t the field point hears the arc of the circle of radius
// rho(t) = sqrt((c t)^2 - h^2) about O that lies inside the sub-triangle, weighted c/(2 pi):
// the whole angle theta at O until the circle reaches the edge A-B, then less the parts the
// edge cuts off. Its running time integral is taken on the sample grid, in closed form while
// the whole arc is inside and by Romberg integration of the crossing angle where the edge
// cuts the arc; its first differences are the means over the sample intervals.
#pragma once

#include "base/point3.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// One sub-triangle in its own frame: O at the origin, A' = (a, 0) with a > 0, B' = (bx, by)
// with by >= 0 counter-clockwise from A' by at most pi. Times in s, lengths in m.
struct subtriangle_case {
    double h_sq = 0.0;    // h^2
    double bx = 0.0;      // x of B'
    double foot_x = 0.0;  // x of the foot P of the perpendicular from O onto the line A'B'
    double q = 0.0;       // 1/(m^2 + 1), m the slope of the line A'B'
    double w = 0.0;       // a * foot_x * q
    double theta = 0.0;   // angle of the sub-triangle at O, rad
    double t0 = 0.0;      // arrival from O, h/c
    double ta = 0.0;      // arrival from A'
    double tb = 0.0;      // arrival from B'
    double tp = 0.0;      // arrival from P
    int kind = 0;         // 0 (A'B' perpendicular to OA') ... 4, the order of the breakpoints
};

// The polar angle (rad, in [0, pi]) at time t of the crossing of the circle with the edge:
// kind 1 and 2 the two crossings x = foot_x +- sqrt(q rho^2 - w) with the line A'B', kind 3
// the crossing with the line x = bx. Arguments of acos past 1 are clamped; past it by more
// than 1e-10 they are reported through the print channel first.
double edge_angle(const sim_state& st, const subtriangle_case& k, int kind, double t);

// A sub-triangle made ready for its integration: its case and its zeroed storage. A degenerate
// pair holds its one zero sample and needs no integration.
struct subtriangle_plan {
    signal_ptr out;
    subtriangle_case k;
    double t_start = 0.0;    // s
    bool integrate = false;  // false for a degenerate pair
};

// The first half of subtriangle_response: the degeneracy test, the case and the storage of the
// response, with its errors, but no integration. A triangle plans all three sub-triangles before
// it integrates any, so that a response it cannot store is refused before the work.
subtriangle_plan plan_subtriangle(sim_state& st, double h, const point3 corners[3], int i, int j,
                                  double t_start);

// The second half: the running integral on the grid and its sample means, in the storage.
signal_ptr integrate_subtriangle(sim_state& st, subtriangle_plan plan);

// The response of the sub-triangle of O with corners i and j (x and y of the plane frame) at
// height h (m), on the grid from t_start (s, a sample time). A degenerate pair (a corner at O,
// both corners on one axis through O) gives one zero sample at trunc(t_start fs). The last
// sample is not differenced and holds the final running integral. Times or sample indices
// that are not finite or outside 32 bits end the command with the field-calculation index
// error; storage that cannot be had with the allocation error.
signal_ptr subtriangle_response(sim_state& st, double h, const point3 corners[3], int i, int j,
                                double t_start);

}  // namespace ekvara
