% PISTON_ON_AXIS  A piston's on-axis field against its closed form.
%
% On the axis of a flat circular piston of radius a in a rigid baffle the
% spatial impulse response is known exactly: h(z, t) = c from the arrival of
% the wave from the centre, t1 = z/c, to the arrival from the rim,
% t2 = sqrt(z^2 + a^2)/c, and 0 outside. Its time integral is
% sqrt(z^2 + a^2) - z. The pressure, the time derivative of h convolved with
% the surface velocity, is therefore two copies of the velocity pulse: the
% plane wave from the face at t1 and the inverted edge wave from the rim at t2.
%
% The piston is tiled with small squares (xdc_piston); calc_h and calc_hp are
% compared with the closed form at four depths. The rim of the tiling is a
% staircase, so the trailing edge of h is slightly ragged.
%
% Writes piston_on_axis.png and prints the comparison.
% Example: run examples/piston_on_axis.m

if ~exist('ekvara_example_small', 'var'), ekvara_example_small = false; end
if ~exist('ekvara_output_dir', 'var'), ekvara_output_dir = ''; end
out_dir = example_paths(ekvara_output_dir);

fs = 100e6;  c = 1540;  f0 = 3e6;
a = 5e-3;                            % piston radius
if ekvara_example_small
  square = 0.25e-3;
else
  square = 0.05e-3;
end
depths = [10 20 40 80]' * 1e-3;
points = [zeros(4, 1), zeros(4, 1), depths];

ekvara_init(-1);
set_sampling(fs);
set_option('c', c);
Th = xdc_piston(a, square);
[h, t0] = calc_h(Th, points);
velocity = hann_burst(f0, fs, 2);
xdc_excitation(Th, velocity);        % the impulse response stays a unit sample
[hp, t0_hp] = calc_hp(Th, points);
xdc_free(Th);
ekvara_end;

t = t0 + (0:size(h, 1)-1)' / fs;     % time of every row: row 1 at t0, 1/fs apart
fprintf('  z [mm]   t1 [us]  first half-height [us]   plateau/c   integral [mm]  closed form [mm]\n');
for k = 1:numel(depths)
  z = depths(k);
  t1 = z / c;
  t2 = sqrt(z^2 + a^2) / c;
  above = find(h(:, k) > c/2);
  inner = t > t1 + 2/fs & t < t2 - 2/fs;
  fprintf('  %5.1f   %7.3f   %7.3f                  %8.5f    %10.5f     %10.5f\n', ...
          z*1e3, t1*1e6, t(above(1))*1e6, median(h(inner, k))/c, ...
          sum(h(:, k))/fs*1e3, (sqrt(z^2 + a^2) - z)*1e3);
end

% Pressure on the axis: the derivative of h * v is c*(v(t - t1) - v(t - t2)).
% Compare its shape with the closed form at 20 mm (a least-squares scale
% takes out the units of the convolution).
k = 2;
z = depths(k);
t_hp = t0_hp + (0:size(hp, 1)-1)' / fs;
p_sim = [0; diff(hp(:, k))] * fs;
% Each sample of h is the mean over the interval that ends at its time, and
% the backward difference is centred half a sample earlier still: together the
% sampled derivative lags the continuous one by one sample.
tv = (0:numel(velocity)-1)' / fs + 1/fs;
shifted = @(delay) interp1(tv + delay, velocity(:), t_hp, 'linear', 0);
p_exact = c * (shifted(z/c) - shifted(sqrt(z^2 + a^2)/c));
scale = (p_exact' * p_sim) / (p_exact' * p_exact);
fprintf('Pressure at %.0f mm: relative rms difference from the closed form %.3f\n', ...
        z*1e3, norm(p_sim/scale - p_exact) / norm(p_exact));

fig = [];
file = fullfile(out_dir, 'piston_on_axis.png');
try
  fig = headless_figure();
  subplot(2, 1, 1);
  z = depths(k);
  exact = c * (t >= z/c & t <= sqrt(z^2 + a^2)/c);
  plot(t*1e6, h(:, k), t*1e6, exact, '--');
  xlim([z/c - 0.2e-6, sqrt(z^2 + a^2)/c + 0.2e-6] * 1e6);
  ylabel('h [m/s]');
  title('Spatial impulse response on the axis at 20 mm');
  legend({'calc_h', 'closed form'}, 'interpreter', 'none');
  subplot(2, 1, 2);
  plot(t_hp*1e6, p_sim/scale, t_hp*1e6, p_exact, '--');
  xlim([z/c - 0.2e-6, sqrt(z^2 + a^2)/c + 1e-6] * 1e6);
  xlabel('t [us]'); ylabel('pressure (scaled)');
  title('Direct wave and edge wave');
  legend({'calc_hp, differentiated', 'closed form'}, 'interpreter', 'none');
  fprintf('Comparison drawn in %s\n', save_plot(fig, file));
catch err
  drawing_failed(fig, err, file, sprintf('t from %.2f to %.2f us', ...
                 z/c*1e6 - 0.2, (sqrt(z^2 + a^2)/c + 1e-6)*1e6));
end
