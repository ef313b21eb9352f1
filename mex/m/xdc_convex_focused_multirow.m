% XDC_CONVEX_FOCUSED_MULTIROW  Convex array of several rows, curved in elevation over all of them.
%
%   Th = xdc_convex_focused_multirow(N, width, no_rows, heights, kerf_x, kerf_y, Rconvex, Rfocus, no_sub_x, no_sub_y, focus)
%
%   N         number of elements along the arc in each row
%   width     element width along the arc [m]
%   no_rows   number of rows in elevation (y)
%   heights   vector of no_rows row heights [m], from the lowest y upwards
%   kerf_x    gap between elements along the arc [m]
%   kerf_y    gap between rows [m]
%   Rconvex   radius of the arc [m], centre of curvature at (0, 0, -Rconvex)
%   Rfocus    elevation focus radius [m], at least half the total height
%   no_sub_x  mathematical rectangles per element along the arc
%   no_sub_y  mathematical rectangles per element in y, in equal steps of y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   Elements are numbered row by row: all N elements of the lowest row first.
%
%   Example: three rows of 64 elements on a 60 mm arc under a 30 mm lens
%     Th = xdc_convex_focused_multirow(64, 0.4e-3, 3, [3 6 3]*1e-3, 0.05e-3, 0.2e-3, 0.06, 0.03, 1, 4, [0 0 0.07]);
function Th = xdc_convex_focused_multirow(N, width, no_rows, heights, kerf_x, kerf_y, Rconvex, Rfocus, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1014, N, width, no_rows, heights, kerf_x, kerf_y, Rconvex, Rfocus, no_sub_x, no_sub_y, focus);
end
