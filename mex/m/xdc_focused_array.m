% XDC_FOCUSED_ARRAY  Linear array whose elements are curved in elevation (a fixed lens).
%
%   Th = xdc_focused_array(N, width, height, kerf, Rfocus, no_sub_x, no_sub_y, focus)
%
%   N         number of physical elements
%   width     element width in x [m]
%   height    element height in y [m], at most 2*Rfocus
%   kerf      gap between neighbouring elements [m]
%   Rfocus    elevation focus radius [m]: each element lies on a cylinder of this
%             radius whose axis, parallel to x, is the elevation focus line
%   no_sub_x  mathematical rectangles per element in x
%   no_sub_y  mathematical rectangles per element in y, in equal steps of angle
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The element edges at y = +-height/2 lie in z = 0; the element centres lie on
%   the curved surface at y = 0, slightly behind that plane.
%
%   Example: 64 elements with a 20 mm elevation lens
%     Th = xdc_focused_array(64, 0.25e-3, 5e-3, 0.05e-3, 0.02, 1, 10, [0 0 0.04]);
function Th = xdc_focused_array(N, width, height, kerf, Rfocus, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1003, N, width, height, kerf, Rfocus, no_sub_x, no_sub_y, focus);
end
