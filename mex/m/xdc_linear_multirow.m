% XDC_LINEAR_MULTIROW  Linear array with several rows of elements in elevation (1.5-D).
%
%   Th = xdc_linear_multirow(N, width, no_rows, heights, kerf_x, kerf_y, no_sub_x, no_sub_y, focus)
%
%   N         number of elements in x in each row
%   width     element width in x [m]
%   no_rows   number of rows in elevation (y)
%   heights   vector of no_rows row heights [m], from the lowest y upwards
%   kerf_x    gap between elements in x [m]
%   kerf_y    gap between rows [m]
%   no_sub_x  mathematical rectangles per element in x
%   no_sub_y  mathematical rectangles per element in y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The rows are stacked from negative to positive y and centred on y = 0, all in
%   z = 0. Elements are numbered row by row, all N elements of the lowest row
%   first: with r and i counted from 0, element r*N + i + 1 is element i + 1 of
%   row r + 1.
%
%   Example: three rows of 32 elements, the middle row twice as high
%     Th = xdc_linear_multirow(32, 0.25e-3, 3, [2 4 2]*1e-3, 0.05e-3, 0.2e-3, 1, 4, [0 0 0.04]);
function Th = xdc_linear_multirow(N, width, no_rows, heights, kerf_x, kerf_y, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1012, N, width, no_rows, heights, kerf_x, kerf_y, no_sub_x, no_sub_y, focus);
end
