% ELE_WAVEFORM  Drive physical elements with waveforms of their own.
%
%   ele_waveform(Th, element_no, samples)
%
%   Th          aperture handle
%   element_no  M x 1 column of physical element numbers (from 1)
%   samples     M x S matrix; row i is the waveform of element element_no(i),
%               sampled at the current sampling frequency from time 0
%
%   These elements use their waveform in place of the aperture's excitation; a
%   waveform given again replaces the earlier one. Rows with an unknown element
%   number are reported and skipped.
%
%   Example:  ele_waveform(Th, [1; 2], [sin(2*pi*(0:49)/25); -sin(2*pi*(0:49)/25)]);
function ele_waveform(Th, element_no, samples)
  Mat_ekvara(1082, Th, element_no, samples);
end
