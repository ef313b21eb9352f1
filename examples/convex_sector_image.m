% CONVEX_SECTOR_IMAGE  A sector image of point targets from a convex array.
%
% A 64-element, 3.5 MHz convex array of radius 40 mm images nine point
% targets in a little speckle. Each image line runs radially from the centre
% of curvature through the array: 32 elements around the line transmit,
% focused at 50 mm along it, and receive with dynamic focusing in its
% direction (xdc_dynamic_focus with the line's angle). The lines are then
% scan-converted to an x-z picture.
%
% Writes convex_sector.png and prints where the targets appear.
% Example: run examples/convex_sector_image.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

f0 = 3.5e6;  fs = 100e6;  c = 1540;  lambda = c / f0;
n_elements = 64;
kerf = 0.05e-3;
width = lambda - kerf;
radius = 40e-3;                % the arc's apex is at the origin, its centre at (0, 0, -radius)
n_active = 32;
focus_range = 50e-3;

ekvara_init(-1);
set_sampling(fs);
pulse = hann_burst(f0, fs, 2);
tx = xdc_convex_array(n_elements, width, 6e-3, kerf, radius, 1, 6, [0 0 focus_range]);
rx = xdc_convex_array(n_elements, width, 6e-3, kerf, radius, 1, 6, [0 0 focus_range]);
xdc_impulse(tx, pulse);
xdc_excitation(tx, pulse);
xdc_impulse(rx, pulse);

% The angle of every element, from the element centres xdc_get reports
% (rows 24-26 of each rectangle's column hold its physical element's centre).
rects = xdc_get(tx, 'rect');
[~, first] = unique(rects(1, :));
centres = rects(24:26, first);
element_angle = atan2(centres(1, :), centres(3, :) + radius);

% Targets on three rays, at 20, 40 and 60 mm from the array, and some speckle.
on_ray = @(angle, range) [(radius + range) .* sin(angle), 0*angle, (radius + range) .* cos(angle) - radius];
[ta, tr] = meshgrid([-10 0 10] * pi/180, [20 40 60] * 1e-3);
targets = on_ray(ta(:), tr(:));
rand('state', 3); randn('state', 3);
if ekvara_example_small
  n_speckle = 20;
  line_angles = linspace(-12, 12, 5) * pi/180;
else
  n_speckle = 300;
  line_angles = linspace(-15, 15, 61) * pi/180;
end
speckle = on_ray((rand(n_speckle, 1) - 0.5) * 34*pi/180, 10e-3 + rand(n_speckle, 1) * 60e-3);
positions = [targets; speckle];
amplitudes = [10 * ones(size(targets, 1), 1); randn(n_speckle, 1)];

window = 0.5 - 0.5*cos(2*pi*(1:n_active)/(n_active+1));
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;
ranges = (5e-3 : c/(2*fs) : 75e-3)';     % depth along a line, one sample apart
lines = zeros(numel(ranges), numel(line_angles));
for k = 1:numel(line_angles)
  angle = line_angles(k);
  [~, order] = sort(abs(element_angle - angle));
  active = sort(order(1:n_active));
  apo_tx = zeros(1, n_elements);  apo_tx(active) = 1;
  apo_rx = zeros(1, n_elements);  apo_rx(active) = window;
  origin = on_ray(angle, 0);               % where the line leaves the array
  xdc_apodization(tx, 0, apo_tx);
  xdc_center_focus(tx, origin);
  xdc_focus(tx, 0, on_ray(angle, focus_range));
  xdc_apodization(rx, 0, apo_rx);
  xdc_center_focus(rx, origin);
  xdc_dynamic_focus(rx, 0, angle, 0);      % angle in the z-x plane
  [v, t0] = calc_scat(tx, rx, positions, amplitudes);
  rows = round((2*ranges/c + pulse_lag - t0) * fs) + 1;
  ok = rows >= 1 & rows <= numel(v);
  lines(ok, k) = v(rows(ok));
end
xdc_free(tx);
xdc_free(rx);
ekvara_end;

% Scan conversion: every pixel looks up its angle and range in the lines.
env = envelope_db(lines, 50);
x = (-35:0.25:35) * 1e-3;
z = (0:0.25:75)' * 1e-3;
[px, pz] = meshgrid(x, z);
pixel_angle = atan2(px, pz + radius);
pixel_range = sqrt(px.^2 + (pz + radius).^2) - radius;
img = interp2(line_angles, ranges, env, pixel_angle, pixel_range, 'linear', -50);

for k = 1:size(targets, 1)
  [x_peak, z_peak] = peak_near(img, px, pz, targets(k, :), 1.5e-3);
  fprintf('target at (x, z) = (%6.1f, %5.1f) mm appears at (%6.2f, %5.2f) mm\n', ...
          targets(k, [1 3])*1e3, x_peak*1e3, z_peak*1e3);
end
file = write_picture(fullfile(out_dir, 'convex_sector.png'), img, x*1e3, z*1e3, ...
    'Convex array sector image, 50 dB', [-50 0]);
fprintf('Image written to %s\n', file);
