% XDC_CONVEX_FOCUSED_ARRAY  Convex array whose elements are also curved in elevation.
%
%   Th = xdc_convex_focused_array(N, width, height, kerf, Rconvex, Rfocus, no_sub_x, no_sub_y, focus)
%
%   N         number of physical elements along the arc
%   width     element width along the arc [m], at most Rconvex
%   height    element height in y [m], at most 2*Rfocus
%   kerf      gap between neighbouring elements [m]
%   Rconvex   radius of the arc [m], centre of curvature at (0, 0, -Rconvex)
%   Rfocus    elevation focus radius [m]
%   no_sub_x  mathematical rectangles per element along the arc
%   no_sub_y  mathematical rectangles per element in y, in equal steps of angle
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The element edges at y = +-height/2 lie on the arc of radius Rconvex; the
%   element centres lie on the curved surface at y = 0, inside that arc.
%
%   Example: 128 elements on a 60 mm radius with a 20 mm elevation lens
%     Th = xdc_convex_focused_array(128, 0.4e-3, 10e-3, 0.05e-3, 0.06, 0.02, 2, 10, [0 0 0.07]);
function Th = xdc_convex_focused_array(N, width, height, kerf, Rconvex, Rfocus, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1005, N, width, height, kerf, Rconvex, Rfocus, no_sub_x, no_sub_y, focus);
end
