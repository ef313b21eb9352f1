% XDC_FOCUS  Focus an aperture at fixed points, each from a given time on.
%
%   xdc_focus(Th, times, points)
%
%   Th      aperture handle
%   times   M x 1 column of times [s] from which each focal point applies
%   points  M x 3 matrix, row i the focal point x, y, z [m] of time i
%
%   Replaces the focus time line. The delay of each physical element is the
%   difference of the times of flight from the reference point (xdc_center_focus)
%   and from the element's centre to the focal point, at the current speed of
%   sound; with xdc_quantization set, rounded to the quantization step.
%
%   Example:  xdc_focus(Th, [0; 20e-6], [0 0 0.02; 0 0 0.04]);
function xdc_focus(Th, times, points)
  Mat_ekvara(1060, Th, times, points);
end
