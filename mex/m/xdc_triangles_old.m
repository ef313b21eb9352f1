% XDC_TRIANGLES_OLD  One physical element made of flat triangles.
%
%   Th = xdc_triangles_old(corners, apodizations, center, element_apodization)
%
%   corners              M x 9 matrix, one row per triangle: x, y, z [m] of its
%                        first, second and third corner
%   apodizations         M weights, one per triangle
%   center               [x y z] of the element's centre [m]
%   element_apodization  weight of the whole element (its one apodization value)
%
%   Th      handle of the new aperture (a number from 0); free it with xdc_free(Th).
%
%   The element is focused practically at infinity (no focusing delays) and has a
%   unit impulse response and excitation; the options 'use_triangles' and
%   'use_lines' do not change it. See xdc_triangles for apertures of several
%   elements.
%
%   Example: a 1 mm square as two triangles
%     C = [0 0 0  1e-3 0 0  1e-3 1e-3 0;  0 0 0  0 1e-3 0  1e-3 1e-3 0];
%     Th = xdc_triangles_old(C, [1 1], [0.5e-3 0.5e-3 0], 1);
function Th = xdc_triangles_old(corners, apodizations, center, element_apodization)
  Th = Mat_ekvara(1020, corners, apodizations, center, element_apodization);
end
