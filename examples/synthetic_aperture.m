% SYNTHETIC_APERTURE  Full synthetic-aperture data and its reconstruction.
%
% calc_scat_all gives the signal of every transmit-receive element pair of a
% 32-element, 5 MHz linear array for three point targets: each element
% transmits alone and every element receives. The signals are decimated by 2
% (50 MHz). With one aperture on both sides the data are reciprocal: the pair
% (j, k) equals the pair (k, j). The image is focused in transmit and receive
% at every pixel: each pair is read at the time of the path element j ->
% pixel -> element k, and all pairs are summed.
%
% Writes synthetic_aperture.png and prints reciprocity and target positions.
% Example: run examples/synthetic_aperture.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

f0 = 5e6;  fs = 100e6;  c = 1540;  lambda = c / f0;
if ekvara_example_small
  n_elements = 8;
else
  n_elements = 32;
end
pitch = lambda;
kerf = 0.03e-3;
dec_factor = 2;                  % keep every second sample: 50 MHz

ekvara_init(-1);
set_sampling(fs);
pulse = hann_burst(f0, fs, 2);
Th = xdc_linear_array(n_elements, pitch - kerf, 5e-3, kerf, 1, 10, [0 0 25e-3]);
xdc_impulse(Th, pulse);
xdc_excitation(Th, pulse);

targets = [0 0 20e-3; 2e-3 0 25e-3; -2e-3 0 30e-3];
[data, t0] = calc_scat_all(Th, Th, targets, ones(3, 1), dec_factor);
xdc_free(Th);
ekvara_end;
% data: column (j-1)*n_elements + k is transmit element j, receive element k;
% row r is at time t0 + (r-1)*dec_factor/fs.

pairs = reshape(1:n_elements^2, n_elements, n_elements);   % pairs(k, j)
mirrored = pairs';
fprintf('Reciprocity: largest |r(j,k) - r(k,j)| is %.1e of the largest sample\n', ...
        max(max(abs(data(:, pairs(:)) - data(:, mirrored(:))))) / max(abs(data(:))));

fs_data = fs / dec_factor;
element_x = ((0:n_elements-1) - (n_elements-1)/2) * pitch;
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;
if ekvara_example_small
  x = (-4:0.2:4) * 1e-3;
  z = (15:0.05:35)' * 1e-3;
else
  x = (-5:0.1:5) * 1e-3;
  z = (15:0.025:35)' * 1e-3;
end
[px, pz] = meshgrid(x, z);
% One-way times from every element to every pixel, made once.
one_way = zeros([size(px), n_elements]);
for e = 1:n_elements
  one_way(:, :, e) = sqrt((px - element_x(e)).^2 + pz.^2) / c;
end
rows = (1:size(data, 1))';
image_rf = zeros(size(px));
for j = 1:n_elements
  for k = 1:n_elements
    t = one_way(:, :, j) + one_way(:, :, k) + pulse_lag;
    image_rf = image_rf + interp1(rows, data(:, (j-1)*n_elements + k), (t - t0)*fs_data + 1, 'linear', 0);
  end
end
img = envelope_db(image_rf, 50);

for k = 1:size(targets, 1)
  [x_peak, z_peak] = peak_near(img, px, pz, targets(k, :), 1e-3);
  fprintf('target at (x, z) = (%5.1f, %5.1f) mm appears at (%5.2f, %5.2f) mm\n', ...
          targets(k, [1 3])*1e3, x_peak*1e3, z_peak*1e3);
end
file = write_picture(fullfile(out_dir, 'synthetic_aperture.png'), img, x*1e3, z*1e3, ...
    'Synthetic aperture image, 50 dB', [-50 0]);
fprintf('Image written to %s\n', file);
