function img = envelope_db(rf, dynamic_range)
% ENVELOPE_DB  Envelope detection and log compression of RF lines.
%
%   img = envelope_db(rf, dynamic_range)
%
%   rf             RF data, one line per column (samples down the rows)
%   dynamic_range  displayed range [dB], e.g. 50
%
%   img            envelope in dB relative to the largest value of rf,
%                  clipped to [-dynamic_range, 0].
%
%   The envelope is the magnitude of the analytic signal; the analytic signal
%   is made with the FFT (the Hilbert transform), column by column.
%
%   Example: img = envelope_db(lines, 50); imagesc(img, [-50 0]);
  n = size(rf, 1);
  spectrum = fft(rf, [], 1);
  % Keep DC (and Nyquist for even n), double the positive frequencies and
  % drop the negative ones: the inverse transform is then x + i*hilbert(x).
  gain = zeros(n, 1);
  gain(1) = 1;
  if mod(n, 2) == 0
    gain(2:n/2) = 2;
    gain(n/2 + 1) = 1;
  else
    gain(2:(n+1)/2) = 2;
  end
  env = abs(ifft(spectrum .* gain, [], 1));
  peak = max(env(:));
  if peak == 0
    peak = 1;
  end
  img = 20*log10(env / peak + eps);
  img(img < -dynamic_range) = -dynamic_range;
end
