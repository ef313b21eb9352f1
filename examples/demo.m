% DEMO  Emitted field and B-mode image of a 128-element linear array.
%
% A 3.5 MHz linear array of 128 elements at a pitch of one wavelength, driven
% by a 2-cycle Hanning-weighted burst through an impulse response of the same
% shape, sampled at 100 MHz. The demo writes two pictures:
%
%   ekvara_demo_field.png  peak emitted pressure over the x-z plane of the
%                          64-element transmit aperture focused at 50 mm (calc_hp)
%   ekvara_demo_bmode.png  B-mode image, 50 dB, of a tissue phantom with point
%                          targets and an anechoic cyst, made as a scanner makes
%                          it: one calc_scat line per image line, a focused
%                          transmit, dynamic receive focusing and a receive
%                          aperture that grows with depth under a Hanning taper
%
% It prints its progress, the size of the resolution cell and how far the
% point targets stand above the speckle, and where the pictures are. Set
% ekvara_output_dir to choose the folder (by default examples/output) and
% ekvara_example_small = true for a quick run. The full run takes about a
% minute on two cores.
%
% Example: run examples/demo.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);
demo_clock = tic;

%% The probe
f0 = 3.5e6;                 % centre frequency [Hz]
fs = 100e6;                 % sampling frequency [Hz]
c = 1540;                   % speed of sound [m/s]
lambda = c / f0;            % wavelength, 0.44 mm
n_elements = 128;
kerf = 0.05e-3;
width = lambda - kerf;      % pitch of one wavelength
height = 5e-3;              % element height in elevation
n_active = 64;              % elements used for one image line
focus_depth = 50e-3;        % transmit focus

ekvara_init(0);
set_sampling(fs);            % reminds that pulses follow fs: none are set yet
set_option('c', c);

pulse = hann_burst(f0, fs, 2);
% Five rectangles across the height keep each rectangle small against the
% distance to the field points, where the far-field rectangle response holds.
tx = xdc_linear_array(n_elements, width, height, kerf, 1, 5, [0 0 focus_depth]);
rx = xdc_linear_array(n_elements, width, height, kerf, 1, 5, [0 0 focus_depth]);
xdc_impulse(tx, pulse);
xdc_excitation(tx, pulse);
xdc_impulse(rx, pulse);

element_x = ((0:n_elements-1) - (n_elements-1)/2) * (width + kerf);

%% (1) The emitted field of the centre line
if ekvara_example_small
  field_x = (-20:4:20) * 1e-3;
  field_z = (5:10:85) * 1e-3;
else
  field_x = (-20:0.5:20) * 1e-3;
  field_z = (5:1:90) * 1e-3;
end
[~, order] = sort(abs(element_x));
active = sort(order(1:n_active));
apo = zeros(1, n_elements);
apo(active) = 1;
xdc_apodization(tx, 0, apo);
xdc_center_focus(tx, [0 0 0]);
xdc_focus(tx, 0, [0 0 focus_depth]);

[gx, gz] = meshgrid(field_x, field_z);
points = [gx(:), zeros(numel(gx), 1), gz(:)];
hp = calc_hp(tx, points);
peak = reshape(max(abs(hp), [], 1), numel(field_z), numel(field_x));
field_db = 20*log10(peak / max(peak(:)));
field_file = write_picture(fullfile(out_dir, 'ekvara_demo_field.png'), field_db, ...
    field_x*1e3, field_z*1e3, 'Peak emitted pressure [dB], focus at 50 mm', [-40 0]);

%% (2) The phantom
% A slab of tissue 3 mm thick in elevation (thinner than the elevation beam,
% so that all of it is imaged) filled with scatterers at random places and of
% Gaussian random strength: their echoes interfere into speckle. Fully
% developed speckle needs about ten scatterers per resolution cell. The cell
% of this system is about 0.35 mm long (the pulse-echo pulse) and 0.85 mm (at
% the 50 mm focus) to 1.9 mm (at 30 and 70 mm) wide, so 30 scatterers per
% square millimetre of the image plane give 9 to 20 per cell. The cyst holds
% none; the point targets are single strong scatterers.
rand('state', 7); randn('state', 7);   % the same phantom every run
image_x = [-15 15] * 1e-3;             % imaged region, lateral [m]
image_z = [25 75] * 1e-3;              % and in depth [m]
% Each image line is computed from the scatterers within line_reach of it:
% further out, the two-way beam (transmit beam times the dynamically
% focused, tapered receive beam) is so weak that all the rest of the phantom
% changes a line by about -45 dB rms, invisible in a 50 dB image. The
% phantom reaches that far beyond the sides of the image, so that the outer
% lines see as much tissue as the middle ones, and a millimetre beyond its
% top and bottom.
line_reach = 3.5e-3;
if ekvara_example_small
  speckle_density = 1e6;               % scatterers per m^2 of the image plane
  line_x = (-15:5:15) * 1e-3;
else
  speckle_density = 30e6;
  % Lines one pitch apart: two lines per -6 dB width of the beam at the focus.
  line_x = image_x(1) : width + kerf : image_x(2);
end
slab_x = image_x + [-1 1] * line_reach;
slab_z = image_z + [-1 1] * 1e-3;
n_speckle = round(speckle_density * diff(slab_x) * diff(slab_z));
speckle = [slab_x(1) + rand(n_speckle, 1) * diff(slab_x), ...
           (rand(n_speckle, 1) - 0.5) * 3e-3, ...
           slab_z(1) + rand(n_speckle, 1) * diff(slab_z)];
cyst_center = [-6e-3, 50e-3];          % (x, z)
cyst_radius = 5e-3;
inside = (speckle(:,1) - cyst_center(1)).^2 + (speckle(:,3) - cyst_center(2)).^2 < cyst_radius^2;
speckle = speckle(~inside, :);
targets = [ 6e-3 0 30e-3;  6e-3 0 40e-3;  6e-3 0 50e-3;  6e-3 0 60e-3;  6e-3 0 70e-3;
           -6e-3 0 35e-3; -6e-3 0 65e-3];
% The echo of one target adds coherently, those of the n scatterers of a cell
% only in power (rms sqrt(n) for unit rms strength): a strength of 50 puts the
% targets some 25 dB above the speckle.
target_strength = 50;
positions = [targets; speckle];
amplitudes = [target_strength * ones(size(targets, 1), 1); randn(size(speckle, 1), 1)];

%% (3) The image lines
% Each line has its own active aperture, the n_active elements nearest to it.
% Transmit: all of them at full weight, focused at focus_depth on the line.
% Receive: dynamic focusing down the line, and an aperture that opens with
% depth to keep the F-number at rx_f_number (so that the resolution changes
% little with depth), from 16 elements at the probe up to the whole active
% aperture, under a Hanning taper that lowers the side lobes. The taper is an
% apodization time line: row i holds from the time of flight to depth
% apo_depth(i) on.
rx_f_number = 2;
apo_depth = (0 : 0.5e-3 : image_z(2) + 5e-3)';
half_aperture = max(apo_depth / rx_f_number, 16 * (width + kerf)) / 2;

% Row k of a line is at depth z = c*t/2, with t measured from the moment the
% pulse-echo pulse is centred on the scatterer: the pulse-echo pulse (impulse
% response twice and excitation once) lasts 3*numel(pulse)-2 samples.
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;
line_t = (2*image_z(1)/c : 1/fs : 2*image_z(2)/c)';
n_lines = numel(line_x);
rf = zeros(numel(line_t), n_lines);
fprintf('B-mode image: %d lines, %d scatterers, each line from those within %.1f mm of it\n', ...
        n_lines, size(positions, 1), line_reach*1e3);
% The loop reports its own progress, line by line: the simulator's time
% report after each call (on since ekvara_init(0)) is switched off.
set_option('show_times', 0);
line_clock = tic;
for k = 1:n_lines
  x = line_x(k);
  [~, order] = sort(abs(element_x - x));
  active = false(1, n_elements);
  active(order(1:n_active)) = true;
  xdc_apodization(tx, 0, double(active));
  xdc_center_focus(tx, [x 0 0]);          % delays are taken from the line's origin
  xdc_focus(tx, 0, [x 0 focus_depth]);

  distance = abs(element_x - x);
  taper = 0.5 + 0.5*cos(pi * min(distance ./ half_aperture, 1));
  xdc_apodization(rx, apo_depth / c, taper .* (distance <= half_aperture & active));
  xdc_center_focus(rx, [x 0 0]);
  xdc_dynamic_focus(rx, 0, 0, 0);         % receive focus follows the echo down the line

  near = abs(positions(:, 1) - x) <= line_reach;
  [v, t0] = calc_scat(tx, rx, positions(near, :), amplitudes(near));
  rows = round((line_t + pulse_lag - t0) * fs) + 1;
  ok = rows >= 1 & rows <= numel(v);
  rf(ok, k) = v(rows(ok));
  if mod(k, 10) == 0 || k == n_lines
    fprintf('  line %d of %d done, %.0f s\n', k, n_lines, toc(line_clock));
    if exist('OCTAVE_VERSION', 'builtin'), fflush(stdout); end
  end
end
xdc_free(tx);
xdc_free(rx);
ekvara_end;

%% (4) What the image shows
% The envelope in dB, on the grid of the lines: line_x across, depth c*t/2 down.
envelope = envelope_db(rf, 200);
line_z = c * line_t / 2;
[px, pz] = meshgrid(line_x, line_z);
far_from_all = true(size(px));
for k = 1:size(targets, 1)
  far_from_all = far_from_all & ~(abs(px - targets(k, 1)) < 2e-3 & abs(pz - targets(k, 3)) < 2e-3);
end
far_from_all = far_from_all & (px - cyst_center(1)).^2 + (pz - cyst_center(2)).^2 > (cyst_radius + 1e-3)^2;
% Speckle level: the rms envelope of the speckle at the target's depth.
rms_db = @(db) 10*log10(mean(10.^(db(:)/10)));
above = zeros(size(targets, 1), 1);
for k = 1:size(targets, 1)
  near = abs(px - targets(k, 1)) <= 1e-3 & abs(pz - targets(k, 3)) <= 1e-3;
  level = far_from_all & abs(pz - targets(k, 3)) <= 2.5e-3;
  above(k) = max(envelope(near)) - rms_db(envelope(level));
end
fprintf('The point targets stand %.0f to %.0f dB above the speckle at their depths\n', min(above), max(above));
in_cyst = (px - cyst_center(1)).^2 + (pz - cyst_center(2)).^2 < (0.7 * cyst_radius)^2;
around_cyst = far_from_all & abs(pz - cyst_center(2)) <= cyst_radius;
fprintf('The cyst is %.0f dB below the speckle beside it\n', rms_db(envelope(around_cyst)) - rms_db(envelope(in_cyst)));
% The resolution cell: the -6 dB size of the echo of a target, at the focus
% and nearer the probe.
for depth = [focus_depth, 30e-3]
  k = find(targets(:, 3) == depth & targets(:, 1) > 0, 1);
  rows = find(abs(line_z - targets(k, 3)) <= 1e-3);
  columns = find(abs(line_x - targets(k, 1)) <= 1e-3);
  [~, at] = max(reshape(envelope(rows, columns), [], 1));
  [r, cc] = ind2sub([numel(rows), numel(columns)], at);
  cell_width = beam_width(line_x, envelope(rows(r), :), -6);
  cell_length = beam_width(line_z(rows), envelope(rows, columns(cc)), -6);
  fprintf('Resolution cell at %.0f mm: %.2f mm wide, %.2f mm long, %.0f scatterers in it\n', ...
          depth*1e3, cell_width*1e3, cell_length*1e3, speckle_density * cell_width * cell_length);
end

% The picture: 50 dB below the brightest echo, one row per 0.1 mm, and
% between the lines interpolated as a scanner's display does.
bmode = envelope_db(rf, 50);
step = max(1, round(0.1e-3 / (c / (2*fs))));
bmode = bmode(1:step:end, :);
display_z = line_z(1:step:end);
display_x = linspace(line_x(1), line_x(end), 4*n_lines - 3);
bmode = interp1(line_x(:), bmode', display_x(:))';
bmode_file = write_picture(fullfile(out_dir, 'ekvara_demo_bmode.png'), bmode, ...
    display_x*1e3, display_z*1e3, 'B-mode image, 50 dB', [-50 0]);

fprintf('\nThe emitted field is in  %s\n', field_file);
fprintf('The B-mode image is in   %s\n', bmode_file);
fprintf('(%.0f s in all)\n', toc(demo_clock));
