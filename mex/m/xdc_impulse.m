% XDC_IMPULSE  Set the impulse response of an aperture's elements.
%
%   xdc_impulse(Th, pulse)
%
%   Th     aperture handle
%   pulse  row vector of samples at the current sampling frequency, from time 0
%          (a column gives only its first sample)
%
%   Set it again after changing the sampling frequency.
%
%   Example:  fs = 100e6; t = 0:1/fs:2/3e6; n = numel(t); xdc_impulse(Th, sin(2*pi*3e6*t) .* (0.5 - 0.5*cos(2*pi*(1:n)/(n+1))));
function xdc_impulse(Th, pulse)
  Mat_ekvara(1050, Th, pulse);
end
