% XDC_LINEAR_ARRAY  Linear array of rectangular elements side by side along x.
%
%   Th = xdc_linear_array(N, width, height, kerf, no_sub_x, no_sub_y, focus)
%
%   N         number of physical elements
%   width     element width in x [m]
%   height    element height in y [m]
%   kerf      gap between neighbouring elements [m]; the pitch is width + kerf
%   no_sub_x  mathematical rectangles per element in x
%   no_sub_y  mathematical rectangles per element in y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture, for the other xdc_, ele_ and calc_
%             functions; free it with xdc_free(Th).
%
%   The array lies in the plane z = 0, centred on the origin; element 1 is the one
%   at the most negative x. Counts are rounded to whole numbers and must be at
%   least 1.
%
%   Example: a 64-element 0.3 mm pitch array, 5 mm high, focused at 40 mm
%     Th = xdc_linear_array(64, 0.25e-3, 5e-3, 0.05e-3, 1, 5, [0 0 0.04]);
function Th = xdc_linear_array(N, width, height, kerf, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1001, N, width, height, kerf, no_sub_x, no_sub_y, focus);
end
