% DEMO  Emitted field and B-mode image of a 128-element linear array.
%
% A 3.5 MHz linear array of 128 elements at a pitch of one wavelength, driven
% by a 2-cycle Hanning-weighted burst through an impulse response of the same
% shape, sampled at 100 MHz. The demo writes two pictures:
%
%   ekvara_demo_field.png  peak emitted pressure over the x-z plane of the
%                          64-element transmit aperture focused at 50 mm (calc_hp)
%   ekvara_demo_bmode.png  B-mode image of a phantom of point targets and an
%                          anechoic cyst, 50 dB, from calc_scat lines with a
%                          focused transmit and dynamic receive focusing
%
% and prints where they are. Set ekvara_output_dir to choose the folder (by
% default examples/output) and ekvara_example_small = true for a quick run.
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

% The active aperture of an image line: the n_active elements nearest to it,
% all at full weight in transmit and with a Hanning taper in receive (lower
% side lobes of the two-way beam).
window = 0.5 - 0.5*cos(2*pi*(1:n_active)/(n_active+1));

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
rand('state', 7); randn('state', 7);   % the same phantom every run
cyst_center = [-6e-3, 50e-3];        % (x, z)
cyst_radius = 5e-3;
targets = [ 6e-3 0 30e-3;  6e-3 0 40e-3;  6e-3 0 50e-3;  6e-3 0 60e-3;  6e-3 0 70e-3;
           -6e-3 0 35e-3; -6e-3 0 65e-3];
if ekvara_example_small
  n_speckle = 40;
  image_x = (-15:5:15) * 1e-3;
else
  n_speckle = 1200;
  image_x = (-18:0.72:18) * 1e-3;
end
speckle = [(rand(n_speckle, 1) - 0.5) * 38e-3, ...
           (rand(n_speckle, 1) - 0.5) * 3e-3, ...
           25e-3 + rand(n_speckle, 1) * 50e-3];
inside = (speckle(:,1) - cyst_center(1)).^2 + (speckle(:,3) - cyst_center(2)).^2 < cyst_radius^2;
speckle = speckle(~inside, :);
positions = [targets; speckle];
amplitudes = [20 * ones(size(targets, 1), 1); randn(size(speckle, 1), 1)];

%% (3) The image lines
% Row k of the image is at depth z = c*t/2, with t measured from the moment
% the pulse-echo pulse is centred on the scatterer: the pulse-echo pulse
% (impulse response twice and excitation once) lasts 3*numel(pulse)-2 samples.
z_min = 20e-3;  z_max = 80e-3;
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;
image_t = (2*z_min/c : 1/fs : 2*z_max/c)';
rf = zeros(numel(image_t), numel(image_x));
for k = 1:numel(image_x)
  x = image_x(k);
  [~, order] = sort(abs(element_x - x));
  active = sort(order(1:n_active));
  apo_tx = zeros(1, n_elements);  apo_tx(active) = 1;
  apo_rx = zeros(1, n_elements);  apo_rx(active) = window;
  xdc_apodization(tx, 0, apo_tx);
  xdc_center_focus(tx, [x 0 0]);          % delays are taken from the line's origin
  xdc_focus(tx, 0, [x 0 focus_depth]);
  xdc_apodization(rx, 0, apo_rx);
  xdc_center_focus(rx, [x 0 0]);
  xdc_dynamic_focus(rx, 0, 0, 0);         % receive focus follows the echo down the line
  [v, t0] = calc_scat(tx, rx, positions, amplitudes);
  rows = round((image_t + pulse_lag - t0) * fs) + 1;
  ok = rows >= 1 & rows <= numel(v);
  rf(ok, k) = v(rows(ok));
end

bmode = envelope_db(rf, 50);
step = max(1, round(0.1e-3 / (c / (2*fs))));   % one displayed row per 0.1 mm
bmode = bmode(1:step:end, :);
image_z = c * image_t(1:step:end) / 2;
% Between the lines the picture is interpolated, as a scanner's display does.
display_x = linspace(image_x(1), image_x(end), 4*numel(image_x) - 3);
bmode = interp1(image_x(:), bmode', display_x(:))';
bmode_file = write_picture(fullfile(out_dir, 'ekvara_demo_bmode.png'), bmode, ...
    display_x*1e3, image_z*1e3, 'B-mode image, 50 dB', [-50 0]);

xdc_free(tx);
xdc_free(rx);
ekvara_end;

fprintf('\nThe emitted field is in  %s\n', field_file);
fprintf('The B-mode image is in   %s\n', bmode_file);
fprintf('(%d image lines of %d scatterers, %.0f s)\n', numel(image_x), size(positions, 1), toc(demo_clock));
