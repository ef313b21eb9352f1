% XDC_FOCUSED_MULTIROW  Linear array of several rows, curved in elevation over all of them.
%
%   Th = xdc_focused_multirow(N, width, no_rows, heights, kerf_x, kerf_y, Rfocus, no_sub_x, no_sub_y, focus)
%
%   N         number of elements in x in each row
%   width     element width in x [m]
%   no_rows   number of rows in elevation (y)
%   heights   vector of no_rows row heights [m], from the lowest y upwards
%   kerf_x    gap between elements in x [m]
%   kerf_y    gap between rows [m]
%   Rfocus    elevation focus radius [m], at least half the total height
%   no_sub_x  mathematical rectangles per element in x
%   no_sub_y  mathematical rectangles per element in y, in equal steps of y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   All rows share one cylinder of radius Rfocus whose outer edges touch z = 0.
%   Elements are numbered row by row, as in xdc_linear_multirow.
%
%   Example: three rows of 32 elements under a 30 mm lens
%     Th = xdc_focused_multirow(32, 0.25e-3, 3, [2 4 2]*1e-3, 0.05e-3, 0.2e-3, 0.03, 1, 4, [0 0 0.04]);
function Th = xdc_focused_multirow(N, width, no_rows, heights, kerf_x, kerf_y, Rfocus, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1013, N, width, no_rows, heights, kerf_x, kerf_y, Rfocus, no_sub_x, no_sub_y, focus);
end
