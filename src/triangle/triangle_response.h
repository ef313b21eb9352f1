// The spatial impulse response of flat triangles. Each triangle is laid into its own plane
// with the field point's projection O at the origin and split into the three sub-triangles
// that O forms with its edges; their responses add with signs that depend on whether O lies
// inside the triangle and, outside, on which corner faces O.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/point3.h"
#include "aperture/tri_element.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// A triangle in the plane frame: the corners with O at the origin (z = 0 up to rounding) and
// the height h >= 0 (m) of the field point above the plane.
struct plane_frame {
    point3 p[3];
    double h = 0.0;
};

// Three plane rotations bring the triangle into z = 0 with its first corner on the x axis of
// the second; the point is then moved to the origin. A zero length gives cosine 1, sine 0.
plane_frame triangle_to_plane(const tri_element& tri, const point3& P);

// True when O lies outside the triangle (p as the plane frame gives it).
bool projection_outside(const point3 p[3]);

// Reorders the corners of a triangle that O lies outside of, so that p[1] lies angularly
// between p[0] and p[2] as seen from O.
void order_corners_by_angle(point3 p[3]);

// True when p[1] lies strictly between O and the line p[0]-p[2] on the ray from O through p[1].
bool corner_in_front(const point3 p[3]);

// The grid time (s) about two samples before the first arrival from the triangle, relative to
// the whole-sample part of the delay t_d (s).
double triangle_start_time(const sim_state& st, double h, const point3 p[3], bool front,
                           bool outside, double t_d);

// The response at P (m) of one triangle whose physical element has focusing delay
// element_delay (s), weighted by the triangle's apodization and moved by whole samples of the
// delays. Non-finite delays or times and sample indices outside 32 bits end the command with
// the field-calculation index error.
signal_ptr triangle_response(sim_state& st, const point3& P, const tri_element& tri, double element_delay);

// All triangles of the aperture at P, physical element i delayed by delays[i] (s) and weighted
// by apods[i] (both as the time lines give them at P), with the soft baffle, `att` and the
// elements' own waveforms (convolved when calc_kind > 0). Physical element 0 is taken even
// with weight 0, so its time span shows; the others are skipped then. Absent when no
// physical element holds triangles.
signal_ptr triangle_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                      const std::vector<double>& delays, const std::vector<double>& apods);

}  // namespace ekvara
