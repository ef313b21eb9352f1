% XDC_EXCITATION  Set the excitation pulse that drives an aperture.
%
%   xdc_excitation(Th, pulse)
%
%   Th     aperture handle
%   pulse  row vector of samples at the current sampling frequency, from time 0
%          (a column gives only its first sample)
%
%   Elements given a waveform of their own (ele_waveform) use that instead.
%
%   Example:  fs = 100e6; xdc_excitation(Th, sin(2*pi*3e6*(0:1/fs:2/3e6)));
function xdc_excitation(Th, pulse)
  Mat_ekvara(1051, Th, pulse);
end
