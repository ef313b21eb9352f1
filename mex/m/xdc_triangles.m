% XDC_TRIANGLES  Aperture of flat triangles given one by one.
%
%   Th = xdc_triangles(data, center, focus)
%
%   data    M x 11 matrix, one row per triangle:
%             column 1        number of the physical element (1 ... N); the rows of
%                             one element must follow one another, and N is the
%                             number in the last row
%             columns 2-4     x, y, z of the first corner [m]
%             columns 5-7     x, y, z of the second corner [m]
%             columns 8-10    x, y, z of the third corner [m]
%             column 11       apodization (weight) of the triangle
%   center  N x 3 matrix: x, y, z [m] of the centre of each physical element, from
%           which its focusing delays are computed (one element: a row or a
%           column of 3 values)
%   focus   fixed focal point [x y z] in m
%
%   Th      handle of the new aperture (a number from 0), for the other xdc_,
%           ele_ and calc_ functions; free it with xdc_free(Th).
%
%   The response of a triangle is integrated exactly (the arc of the arriving
%   circle of sound that lies inside it), so curved and irregular surfaces are
%   as accurate as the triangles describe them, whatever their size. The corner
%   order does not matter. The aperture gets a unit impulse response and
%   excitation and an apodization of 1 for every element; the options
%   'use_triangles' and 'use_lines' do not change it.
%
%   Example: one right triangle of 1 mm legs, focused at 40 mm
%     T = [1  0 0 0  1e-3 0 0  0 1e-3 0  1];
%     Th = xdc_triangles(T, [0.3e-3 0.3e-3 0], [0 0 0.04]);
function Th = xdc_triangles(data, center, focus)
  Th = Mat_ekvara(1023, data, center, focus);
end
