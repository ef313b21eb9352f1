function pulse = hann_burst(f0, fs, cycles)
% HANN_BURST  A sine burst of a few cycles weighted by a Hanning window.
%
%   pulse = hann_burst(f0, fs, cycles)
%
%   f0      centre frequency [Hz]
%   fs      sampling frequency [Hz]
%   cycles  number of cycles (2 gives a typical broadband imaging pulse)
%
%   pulse   row vector of round(cycles*fs/f0) samples at fs, ready for
%           xdc_impulse or xdc_excitation.
%
%   Example: xdc_excitation(Th, hann_burst(3.5e6, 100e6, 2));
  n = round(cycles * fs / f0);
  t = (0:n-1) / fs;
  % The window rises and falls once over the burst; written out so that no
  % toolbox is needed.
  pulse = sin(2*pi*f0*t) .* (0.5 - 0.5*cos(2*pi*(0:n-1)/n));
end
