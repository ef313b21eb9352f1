% XDC_LINES  Aperture of flat regions, each given by the straight lines that bound it.
%
%   Th = xdc_lines(lines, center, focus)
%
%   lines   M x 6 matrix, one row per bounding line, all regions in the plane z = 0:
%             column 1   number of the physical element (1 ... N); the rows of one
%                        element must follow one another, and N is the number in
%                        the last row
%             column 2   number of the line element (region) within its physical
%                        element (1 ... L); the rows of one region follow one
%                        another, and L is the number in the element's last row
%             column 3   slope a of the line y = a*x + b (not used for a vertical line)
%             column 4   1 if the line is vertical (x = x1), else 0
%             column 5   b, the line's y at x = 0 [m], or x1 for a vertical line [m]
%             column 6   1 if the region lies above the line (left of a vertical
%                        line), 0 if below (right of it)
%   center  N x 3 matrix: x, y, z [m] of the centre of each physical element, from
%           which its focusing delays are computed (one element: a row or a
%           column of 3 values)
%   focus   fixed focal point [x y z] in m
%
%   Th      handle of the new aperture (a number from 0), for the other xdc_,
%           ele_ and calc_ functions; free it with xdc_free(Th).
%
%   Each region must be convex: it is the part of the plane on the given side of
%   all its lines. Its response is computed exactly from the angles at which the
%   circle of sound arriving from the plane crosses the lines. A region whose
%   lines give fewer than 4 corners is reported (a triangle too) and kept. The
%   flags are rounded to the nearest integer, halves upwards. The aperture gets a
%   unit impulse response and excitation and an apodization of 1 for every
%   element; the options 'use_triangles' and 'use_lines' do not change it.
%
%   Example: one 1 mm square [0, 1e-3] x [0, 1e-3], focused at 40 mm
%     L = [1 1 0 1 0 0; 1 1 0 1 1e-3 1; 1 1 0 0 0 1; 1 1 0 0 1e-3 0];
%     Th = xdc_lines(L, [0.5e-3 0.5e-3 0], [0 0 0.04]);
function Th = xdc_lines(lines, center, focus)
  Th = Mat_ekvara(1022, lines, center, focus);
end
