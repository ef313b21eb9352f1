% XDC_APODIZATION  Weight the physical elements of an aperture, from given times on.
%
%   xdc_apodization(Th, times, values)
%
%   Th      aperture handle
%   times   M x 1 column of times [s] from which each row of weights applies
%   values  M x N matrix of weights, column j for physical element j
%           (N = number of physical elements)
%
%   Replaces the apodization time line.
%
%   Example (N = 64, Hann weights):  xdc_apodization(Th, 0, 0.5 - 0.5*cos(2*pi*(1:64)/65));
function xdc_apodization(Th, times, values)
  Mat_ekvara(1070, Th, times, values);
end
