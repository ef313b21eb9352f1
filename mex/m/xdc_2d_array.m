% XDC_2D_ARRAY  Flat two-dimensional (matrix) array, optionally sparse.
%
%   Th = xdc_2d_array(no_ele_x, no_ele_y, width, height, kerf_x, kerf_y, enabled, no_sub_x, no_sub_y, focus)
%
%   no_ele_x  number of grid positions in x
%   no_ele_y  number of grid positions in y
%   width     element width in x [m]
%   height    element height in y [m]
%   kerf_x    gap between elements in x [m]
%   kerf_y    gap between elements in y [m]
%   enabled   no_ele_x x no_ele_y matrix: row j, column i belongs to the position
%             with x index j and y index i; the position holds an element when its
%             value is above 0.5
%   no_sub_x  mathematical rectangles per element in x
%   no_sub_y  mathematical rectangles per element in y
%   focus     fixed focal point [x y z] in m
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The grid lies in z = 0, centred on the origin. Elements are numbered by
%   increasing y index and, within one, by increasing x index.
%
%   Example: a 16 x 16 array with every other position used
%     Th = xdc_2d_array(16, 16, 0.3e-3, 0.3e-3, 0.05e-3, 0.05e-3, mod((1:16)'+(1:16), 2), 1, 1, [0 0 0.04]);
function Th = xdc_2d_array(no_ele_x, no_ele_y, width, height, kerf_x, kerf_y, enabled, no_sub_x, no_sub_y, focus)
  Th = Mat_ekvara(1002, no_ele_x, no_ele_y, width, height, kerf_x, kerf_y, enabled, no_sub_x, no_sub_y, focus);
end
