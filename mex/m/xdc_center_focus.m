% XDC_CENTER_FOCUS  Set the reference point of an aperture's focusing delays.
%
%   xdc_center_focus(Th, point)
%
%   Th     aperture handle
%   point  reference point [x y z] in m; (0, 0, 0) for a new aperture
%
%   Delays are times of flight relative to this point. It serves focus time lines
%   set afterwards and dynamic focusing; delays already set stay as they are.
%
%   Example:  xdc_center_focus(Th, [0 0 0]);  xdc_focus(Th, 0, [0 0 0.04]);
function xdc_center_focus(Th, point)
  Mat_ekvara(1063, Th, point);
end
