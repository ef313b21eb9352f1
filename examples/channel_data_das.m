% CHANNEL_DATA_DAS  Element-wise channel data and a delay-and-sum beamformer.
%
% A 64-element, 5 MHz linear array sends one plane wave (all elements fire at
% once) and records the echo of three point targets on every element
% separately (calc_scat_multi). The image is then formed in the script: for
% every pixel, each channel is read at the round-trip time (plane wave down to
% the pixel, spherical wave back to the element), and the channels are summed.
% Envelope detection and log compression give the image; the script prints
% where each target appears.
%
% Writes channel_data.png (the channels) and channel_das.png (the image).
% Example: run examples/channel_data_das.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

f0 = 5e6;  fs = 100e6;  c = 1540;  lambda = c / f0;
if ekvara_example_small
  n_elements = 16;
else
  n_elements = 64;
end
kerf = 0.025e-3;
pitch = lambda / 2;

ekvara_init(-1);
set_sampling(fs);
pulse = hann_burst(f0, fs, 2);
Th = xdc_linear_array(n_elements, pitch - kerf, 5e-3, kerf, 1, 10, [0 0 30e-3]);
xdc_impulse(Th, pulse);
xdc_excitation(Th, pulse);
% No focusing at all: one time line entry at time 0 with zero delays. The
% same aperture transmits (all elements together: a plane wave) and receives
% (each element on its own channel, without any delay).
xdc_times_focus(Th, 0, zeros(1, n_elements));

targets = [0 0 20e-3; 3e-3 0 25e-3; -3e-3 0 30e-3];
[channels, t0] = calc_scat_multi(Th, Th, targets, ones(3, 1));
xdc_free(Th);
ekvara_end;
% channels: one column per receive element, row k at time t0 + (k-1)/fs.

element_x = ((0:n_elements-1) - (n_elements-1)/2) * pitch;
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;   % centre of the pulse-echo pulse
if ekvara_example_small
  x = (-4:0.2:4) * 1e-3;
  z = (15:0.05:35)' * 1e-3;
else
  x = (-5:0.1:5) * 1e-3;
  z = (15:0.025:35)' * 1e-3;
end
[px, pz] = meshgrid(x, z);
image_rf = zeros(size(px));
rows = (1:size(channels, 1))';
for e = 1:n_elements
  t = pz/c + sqrt((px - element_x(e)).^2 + pz.^2)/c + pulse_lag;
  image_rf = image_rf + interp1(rows, channels(:, e), (t - t0)*fs + 1, 'linear', 0);
end
img = envelope_db(image_rf, 50);

for k = 1:size(targets, 1)
  [x_peak, z_peak] = peak_near(img, px, pz, targets(k, :), 1e-3);
  fprintf('target at (x, z) = (%5.1f, %5.1f) mm appears at (%5.2f, %5.2f) mm\n', ...
          targets(k, [1 3])*1e3, x_peak*1e3, z_peak*1e3);
end

channel_t = t0 + (rows - 1)/fs;
shown = channel_t >= 2*15e-3/c & channel_t <= 2*40e-3/c;
write_picture(fullfile(out_dir, 'channel_data.png'), ...
    envelope_db(channels(shown, :), 40), element_x*1e3, channel_t(shown)*c/2*1e3, ...
    'Channel data, 40 dB (x: element position, z: c t / 2)', [-40 0]);
file = write_picture(fullfile(out_dir, 'channel_das.png'), img, x*1e3, z*1e3, ...
    'Delay-and-sum image of one plane wave, 50 dB', [-50 0]);
fprintf('Image written to %s\n', file);
