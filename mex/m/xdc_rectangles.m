% XDC_RECTANGLES  Aperture made of your own rectangles.
%
%   Th = xdc_rectangles(rect, center, focus)
%
%   rect    M x 19 matrix, one row per mathematical rectangle:
%             column 1       number of the physical element it belongs to (1 ... N);
%                            the rows of one element must follow one another, and
%                            N is the number in the last row
%             columns 2-4    x, y, z of corner 1 [m]
%             columns 5-7    x, y, z of corner 2 [m], corner 1 moved along the height
%             columns 8-10   x, y, z of corner 3 [m], diagonally opposite corner 1
%             columns 11-13  x, y, z of corner 4 [m], corner 1 moved along the width
%             column 14      apodization (weight) of the rectangle
%             column 15      width [m]
%             column 16      height [m]
%             columns 17-19  x, y, z of the rectangle's centre [m]
%   center  N x 3 matrix: x, y, z [m] of the centre of each physical element, from
%           which its focusing delays are computed (one element: a row or a
%           column of 3 values)
%   focus   fixed focal point [x y z] in m
%
%   Th      handle of the new aperture (a number from 0), for the other xdc_,
%           ele_ and calc_ functions; free it with xdc_free(Th).
%
%   The slopes of each rectangle are derived from its corners; rectangles steeper
%   than 10 (dz/dx or dz/dy) are kept and reported. The aperture gets a unit
%   impulse response and excitation and an apodization of 1 for every element.
%   Element numbers that never appear give empty physical elements.
%
%   Example: one 1 mm x 2 mm rectangle centred at the origin, focused at 40 mm
%     r = [1, -0.5e-3 -1e-3 0, -0.5e-3 1e-3 0, 0.5e-3 1e-3 0, 0.5e-3 -1e-3 0, 1, 1e-3, 2e-3, 0 0 0];
%     Th = xdc_rectangles(r, [0 0 0], [0 0 0.04]);
function Th = xdc_rectangles(rect, center, focus)
  Th = Mat_ekvara(1021, rect, center, focus);
end
