% XDC_DYNAMIC_FOCUS  Focus an aperture dynamically along a direction.
%
%   xdc_dynamic_focus(Th, time, dir_zx, dir_zy)
%
%   Th      aperture handle
%   time    time [s] from which dynamic focusing applies
%   dir_zx  direction in the z-x plane [rad] (0 along z)
%   dir_zy  direction in the z-y plane [rad]
%
%   Replaces the focus time line by this one entry: for a field point that the
%   wave from an element reaches after the time of flight t, that element is
%   focused at distance c*t from the reference point (xdc_center_focus) along
%   the direction, so the focus follows the field point in depth.
%
%   Example:  xdc_dynamic_focus(Th, 0, 10*pi/180, 0);
function xdc_dynamic_focus(Th, time, dir_zx, dir_zy)
  Mat_ekvara(1062, Th, time, dir_zx, dir_zy);
end
