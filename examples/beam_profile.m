% BEAM_PROFILE  Lateral beam profiles of a focused linear array.
%
% A 64-element, 5 MHz linear array at a pitch of half a wavelength is focused
% at 30 mm. calc_hp gives the emitted pressure along lateral lines at three
% depths; the peak over time of each point is the beam profile. At the focus
% the -6 dB width is compared with the width of the continuous-wave
% diffraction pattern of the aperture, 1.21 * wavelength * F-number.
%
% Writes beam_profile.png (profiles in dB) and prints the widths.
% Example: run examples/beam_profile.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

f0 = 5e6;  fs = 100e6;  c = 1540;  lambda = c / f0;
n_elements = 64;
kerf = 0.025e-3;
width = lambda/2 - kerf;
focus = [0 0 30e-3];

ekvara_init(-1);                 % quiet: no banner
set_sampling(fs);
Th = xdc_linear_array(n_elements, width, 5e-3, kerf, 1, 10, focus);
pulse = hann_burst(f0, fs, 2);
xdc_impulse(Th, pulse);
xdc_excitation(Th, pulse);

if ekvara_example_small
  x = (-4:0.1:4)' * 1e-3;
else
  x = (-6:0.02:6)' * 1e-3;
end
depths = [15 30 45] * 1e-3;
profiles = zeros(numel(x), numel(depths));
for k = 1:numel(depths)
  points = [x, zeros(size(x)), depths(k) * ones(size(x))];
  hp = calc_hp(Th, points);                 % one column per point
  profiles(:, k) = max(abs(hp), [], 1)';
end
xdc_free(Th);
ekvara_end;

profiles_db = 20*log10(profiles ./ max(profiles, [], 1));
aperture = n_elements * (width + kerf);
f_number = focus(3) / aperture;
measured = beam_width(x, profiles_db(:, 2), -6);
expected = 1.21 * lambda * f_number;
fprintf('-6 dB beam width at the focus: %.3f mm (continuous-wave estimate %.3f mm, F-number %.1f)\n', ...
        measured*1e3, expected*1e3, f_number);
for k = [1 3]
  fprintf('-6 dB beam width at %2.0f mm:    %.3f mm\n', depths(k)*1e3, beam_width(x, profiles_db(:, k), -6)*1e3);
end

fig = [];
file = fullfile(out_dir, 'beam_profile.png');
try
  fig = headless_figure();
  plot(x*1e3, profiles_db);
  grid on;
  ylim([-60 0]);
  xlabel('x [mm]');
  ylabel('peak pressure [dB re. each depth''s maximum]');
  title('Lateral beam profiles, focus at 30 mm');
  legend('z = 15 mm', 'z = 30 mm', 'z = 45 mm');
  fprintf('Profiles drawn in %s\n', save_plot(fig, file));
catch err
  drawing_failed(fig, err, file, sprintf('x from %.1f to %.1f mm, profiles from -60 to 0 dB', ...
                 x(1)*1e3, x(end)*1e3));
end
