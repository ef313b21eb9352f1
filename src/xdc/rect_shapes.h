// The routines that place a mathematical rectangle on the five surface shapes the
// constructors use (corner order as in aperture/rect_element.h), and its slopes.
#pragma once

#include "aperture/rect_element.h"
#include "base/sim_state.h"

namespace ekvara {

// Shape routines: they set corners and center only. The caller then sets apodization,
// delay, width and height and calls set_rect_slopes last.

// Flat rectangle in z = 0 from (x0, y0), w along x, h along y.
void set_flat_rect(rect_element& r, double x0, double y0, double w, double h);
// Square of side s centred at (xc, yc) in projection, on the sphere of radius R about (0, 0, R).
void set_concave_rect(rect_element& r, double xc, double yc, double s, double R);
// Rectangle curved in elevation on the cylinder of radius Rf about the line y = 0, z = zf.
void set_focused_rect(rect_element& r, double x0, double y0, double w, double h, double Rf, double zf);
// Rectangle on the cylinder of radius R about the line x = 0, z = -R, from angle phi to phi + dphi.
void set_convex_rect(rect_element& r, double y0, double h, double R, double phi, double dphi);
// As set_convex_rect with the radial distance r(y) = R - (sqrt(Rf^2 - y^2) - zf).
void set_convex_focused_rect(rect_element& r, double y0, double h, double R, double Rf, double zf,
                             double phi, double dphi);

// Derives tan_xz and tan_yz from the corners; prints the steep-rectangle diagnostics (either
// slope above 10 in magnitude) through the host's print channel, whatever the quiet option.
void set_rect_slopes(const sim_state& st, rect_element& r);

}  // namespace ekvara
