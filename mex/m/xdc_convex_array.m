% XDC_CONVEX_ARRAY  Convex array: elements side by side on an arc (curved linear array).
%
%   Th = xdc_convex_array(N, width, height, kerf, Rconvex, no_sub_x, no_sub_y, focus)
%
%   N         number of physical elements along the arc
%   width     element width along the arc [m], at most Rconvex
%   height    element height in y [m]
%   kerf      gap between neighbouring elements [m], at most Rconvex
%   Rconvex   radius of the arc [m]; its apex is at the origin and its centre of
%             curvature at (0, 0, -Rconvex), so the array bulges towards +z
%   no_sub_x  mathematical rectangles per element along the arc
%   no_sub_y  mathematical rectangles per element in y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The array is symmetric about the z axis. Each rectangle is tilted to follow
%   the arc; its width is the x-extent of its projection.
%
%   Example: 128 elements on a 60 mm radius
%     Th = xdc_convex_array(128, 0.4e-3, 10e-3, 0.05e-3, 0.06, 2, 10, [0 0 0.07]);
function Th = xdc_convex_array(N, width, height, kerf, Rconvex, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1004, N, width, height, kerf, Rconvex, no_sub_x, no_sub_y, focus);
end
