% XDC_TIMES_FOCUS  Give an aperture your own focusing delays, each set from a given time on.
%
%   xdc_times_focus(Th, times, delays)
%
%   Th      aperture handle
%   times   M x 1 column of times [s] from which each row of delays applies
%   delays  M x N matrix of delays [s], column j for physical element j
%           (N = number of physical elements); used as given, never quantized
%
%   Replaces the focus time line.
%
%   Example (N = 3):  xdc_times_focus(Th, 0, [0 1e-7 2e-7]);
function xdc_times_focus(Th, times, delays)
  Mat_ekvara(1061, Th, times, delays);
end
