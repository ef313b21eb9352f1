% PULSE_ECHO_FIELD  Pulse-echo field of a transmit and a receive aperture.
%
% The same 64-element, 5 MHz linear array is used twice: as transmitter,
% focused at 30 mm, and as receiver with dynamic focusing along the axis.
% calc_hhp gives the pulse-echo field of a point scatterer moved along a
% lateral line through the focus; calc_hp gives the one-way field at the same
% points. The two-way beam is the product of the transmit and the receive
% beam, so at the focus its -6 dB width is close to the -3 dB width of the
% one-way beam.
%
% Writes pulse_echo_field.png and prints the widths.
% Example: run examples/pulse_echo_field.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

f0 = 5e6;  fs = 100e6;  c = 1540;  lambda = c / f0;
n_elements = 64;
kerf = 0.025e-3;
width = lambda/2 - kerf;
focus_depth = 30e-3;

ekvara_init(-1);
set_sampling(fs);
pulse = hann_burst(f0, fs, 2);
tx = xdc_linear_array(n_elements, width, 5e-3, kerf, 1, 10, [0 0 focus_depth]);
rx = xdc_linear_array(n_elements, width, 5e-3, kerf, 1, 10, [0 0 focus_depth]);
xdc_impulse(tx, pulse);
xdc_excitation(tx, pulse);
xdc_impulse(rx, pulse);
xdc_dynamic_focus(rx, 0, 0, 0);      % along the z axis, from time 0 on

if ekvara_example_small
  x = (-3:0.1:3)' * 1e-3;
else
  x = (-5:0.02:5)' * 1e-3;
end
points = [x, zeros(size(x)), focus_depth * ones(size(x))];
[hhp, t_hhp] = calc_hhp(tx, rx, points);
hp = calc_hp(tx, points);
xdc_free(tx);
xdc_free(rx);
ekvara_end;

one_way = max(abs(hp), [], 1)';
two_way = max(abs(hhp), [], 1)';
one_way_db = 20*log10(one_way / max(one_way));
two_way_db = 20*log10(two_way / max(two_way));
fprintf('At the focus: one-way -6 dB width %.3f mm, -3 dB width %.3f mm; two-way -6 dB width %.3f mm\n', ...
        beam_width(x, one_way_db, -6)*1e3, beam_width(x, one_way_db, -3)*1e3, ...
        beam_width(x, two_way_db, -6)*1e3);
% The echo of the scatterer on the axis is centred on the round trip 2z/c
% plus half the length of the pulse-echo pulse (impulse response twice,
% excitation once); row 1 of hhp is at t_hhp.
[~, i_axis] = min(abs(x));
[~, i_peak] = max(envelope_db(hhp(:, i_axis), 60));
pulse_lag = (3*numel(pulse) - 3) / 2 / fs;
fprintf('Echo of the scatterer at the focus peaks at %.2f us (2z/c + pulse centre = %.2f us)\n', ...
        (t_hhp + (i_peak-1)/fs)*1e6, (2*focus_depth/c + pulse_lag)*1e6);

fig = [];
file = fullfile(out_dir, 'pulse_echo_field.png');
try
  fig = headless_figure();
  plot(x*1e3, one_way_db, x*1e3, two_way_db);
  grid on;
  ylim([-60 0]);
  xlabel('x [mm]');
  ylabel('peak amplitude [dB]');
  title('Beam at the 30 mm focus');
  legend({'one-way (calc_hp)', 'pulse-echo (calc_hhp)'}, 'interpreter', 'none');
  fprintf('Profiles drawn in %s\n', save_plot(fig, file));
catch err
  drawing_failed(fig, err, file, sprintf('x from %.1f to %.1f mm, profiles from -60 to 0 dB', ...
                 x(1)*1e3, x(end)*1e3));
end
