% How close calc_h comes to the exact spatial impulse response, for a linear array element,
% a flat piston and a concave bowl at several subdivisions and field points. Prints the
% relative L2 error of the pulse-convolved response, ||(h - h_exact) * p|| / ||h_exact * p||,
% with h_exact the exact response's mean over each sampling interval (the interval that
% ends at the sample's time, as calc_h defines its samples) and p a two-cycle 3.5 MHz pulse.
%
% The exact responses come from geometry alone, not from the simulator: a baffled flat
% aperture seen from height z gives h(t) = c/(2 pi) times the angle of the arc of the circle
% of radius sqrt((ct)^2 - z^2), centred at the point's foot, that lies on the aperture; on
% the axis of a spherical bowl of radius of curvature Rf, h = c Rf / |Rf - z| between the
% arrival from its apex and from its rim (at the focus all of it arrives at once). The
% interval means are taken by the midpoint rule on 1000 points per interval.
%
% Run from the top of a built clone:  octave-cli bench/accuracy.m
1;

function A = arc_on_rectangle(px, py, rho, x0, x1, y0, y1)
  % Angle of each circle (radius rho, a column) about (px, py) that lies on the rectangle:
  % the circle is cut at its crossings with the four edge lines, and each piece is on or off
  % the rectangle as its midpoint is.
  rho = rho(:);
  n = numel(rho);
  cuts = NaN(n, 8);
  offsets = [x0 - px, x1 - px, y0 - py, y1 - py];
  phases = [0, 0, pi/2, pi/2];
  for e = 1:4
    hit = abs(offsets(e)) < rho;
    a = acos(offsets(e) ./ rho(hit));
    cuts(hit, 2*e - 1) = mod(phases(e) + a, 2*pi);
    cuts(hit, 2*e) = mod(phases(e) - a, 2*pi);
  end
  cuts = sort(cuts, 2);                      % NaN last
  wrap = cuts(:, 1) + 2*pi;
  filled = cuts;
  missing = isnan(filled);
  wrap_all = repmat(wrap, 1, 8);
  filled(missing) = wrap_all(missing);
  bounds = [filled, wrap];
  arcs = diff(bounds, 1, 2);
  mids = bounds(:, 1:8) + arcs / 2;
  on = @(x, y) x >= x0 & x <= x1 & y >= y0 & y <= y1;
  inside = on(px + rho .* cos(mids), py + rho .* sin(mids));
  A = sum(arcs .* inside, 2);
  whole = isnan(cuts(:, 1));                 % no crossing: all on or all off
  A(whole) = 2*pi * on(px + rho(whole), py);
end

function A = arc_on_disk(r0, rho, a)
  % Angle of each circle (radius rho) about a point at distance r0 from the centre of a
  % disk of radius a that lies on the disk.
  rho = rho(:);
  A = zeros(size(rho));
  if r0 == 0
    A(rho < a) = 2*pi;
    return;
  end
  A(rho <= a - r0) = 2*pi;
  cut = rho > abs(a - r0) & rho < a + r0;
  A(cut) = 2 * acos((rho(cut).^2 + r0^2 - a^2) ./ (2 * rho(cut) * r0));
end

function h = flat_response(t, c, z, arc)
  % h(t) of a flat baffled aperture in z = 0 seen from height z, given the arc angle.
  h = zeros(size(t(:)));
  ct = c * t(:);
  heard = ct > abs(z);
  h(heard) = c / (2*pi) * arc(sqrt(ct(heard).^2 - z^2));
end

function m = interval_means(response, fs, first, last, steps, jumps)
  % Means of response(t) over the intervals ending at k/fs, k = first ... last, by the
  % midpoint rule. An interval holding one of the times where the response jumps is split
  % there, so that the rule only meets smooth pieces.
  k = (first:last)';
  s = ((1:steps) - 0.5) / steps;
  t = (k - 1) / fs + s / fs;                 % one row per interval
  m = mean(reshape(response(t(:)), size(t)), 2);
  for tj = jumps(:)'
    kj = ceil(tj * fs);
    if kj < first || kj > last, continue; end
    t0 = (kj - 1) / fs;  t1 = kj / fs;
    before = mean(response(t0 + s * (tj - t0))) * (tj - t0);
    after = mean(response(tj + s * (t1 - tj))) * (t1 - tj);
    m(kj - first + 1) = (before + after) * fs;
  end
end

function e = convolved_error(h, h_start, exact, exact_start, p)
  % Relative L2 error of h * p against exact * p on a common sample axis.
  first = min(h_start, exact_start);
  last = max(h_start + numel(h), exact_start + numel(exact)) - 1;
  a = zeros(last - first + 1, 1);
  b = a;
  a(h_start - first + (1:numel(h))) = h;
  b(exact_start - first + (1:numel(exact))) = exact;
  d = conv(a - b, p);
  e = norm(d) / norm(conv(b, p));
end

function e = error_at(Th, P, exact_fn, fs, p, steps, centred)
  % calc_h at P against the exact interval means on the support of both. A line element's
  % sample is the mean over the interval centred on its time (centred = true): the means
  % of the response taken half a sample late, over the intervals ending one sample later.
  if nargin < 7, centred = false; end
  [h, t0] = calc_h(Th, P);
  h_start = round(t0 * fs);
  [first, last, jumps, delta] = exact_fn('support');
  first = min(first, h_start);
  last = max(last, h_start + numel(h));
  if isempty(delta) && centred
    late = @(t) exact_fn(t - 0.5 / fs);
    exact = interval_means(late, fs, first + 1, last + 1, steps, jumps + 0.5 / fs);
  elseif isempty(delta)
    exact = interval_means(exact_fn, fs, first, last, steps, jumps);
  else
    exact = zeros(last - first + 1, 1);     % all of it in the interval holding its arrival
    exact(ceil(delta(1) * fs) - first + 1) = delta(2) * fs;
  end
  e = convolved_error(h, h_start, exact, first, p);
end

% The exact responses, as functions of t that also tell their support (sample indices) and,
% the times where they jump, and for a response that arrives all at once, its time and area.
function varargout = rectangle_exact(t, c, fs, P, x0, x1, y0, y1)
  if ischar(t)
    far = sqrt(max(abs(P(1) - [x0 x1]))^2 + max(abs(P(2) - [y0 y1]))^2 + P(3)^2);
    near = sqrt(max([x0 - P(1), 0, P(1) - x1])^2 + max([y0 - P(2), 0, P(2) - y1])^2 + P(3)^2);
    % The arc jumps from nothing to a whole circle when the foot of P is on the rectangle.
    varargout = {floor(near / c * fs), ceil(far / c * fs) + 1, near / c, []};
    return;
  end
  varargout = {flat_response(t, c, P(3), @(rho) arc_on_rectangle(P(1), P(2), rho, x0, x1, y0, y1))};
end

function varargout = piston_exact(t, c, fs, P, a)
  r0 = hypot(P(1), P(2));
  if ischar(t)
    near = sqrt(max(r0 - a, 0)^2 + P(3)^2);
    varargout = {floor(near / c * fs), ceil(sqrt((r0 + a)^2 + P(3)^2) / c * fs) + 1, near / c, []};
    return;
  end
  varargout = {flat_response(t, c, P(3), @(rho) arc_on_disk(r0, rho, a))};
end

function varargout = bowl_on_axis_exact(t, c, fs, z, a, Rf)
  rim = sqrt(a^2 + (z - (Rf - sqrt(Rf^2 - a^2)))^2);
  t_apex = z / c;
  t_rim = rim / c;
  if ischar(t)
    delta = [];
    if z == Rf  % every point of the cap at Rf: its area over 2 pi Rf at once
      delta = [Rf / c, 2*pi*Rf*(Rf - sqrt(Rf^2 - a^2)) / (2*pi*Rf)];
    end
    varargout = {floor(min(t_apex, t_rim) * fs), ceil(max(t_apex, t_rim) * fs) + 1, [t_apex t_rim], delta};
    return;
  end
  h = zeros(size(t(:)));
  h(t(:) > min(t_apex, t_rim) & t(:) < max(t_apex, t_rim)) = c * Rf / abs(Rf - z);
  varargout = {h};
end

function print_header(title, points)
  printf('\n%-40s', title);
  for k = 1:rows(points)
    printf('%13s', sprintf('(%g,%g,%g) mm', points(k, :) * 1e3));
  end
  printf('\n');
end

addpath('build'); addpath('mex/m');
ekvara_init(-1);
c = 1540; fs = 100e6; f0 = 3.5e6; steps = 1000;
set_option('c', c); set_sampling(fs);
tp = 0:1/fs:2/f0;
p = (sin(2*pi*f0*tp) .* (0.5 - 0.5*cos(2*pi*f0*tp/2)))';

printf('Relative L2 error of calc_h convolved with a 2-cycle %.1f MHz pulse, fs = %g MHz, c = %g m/s\n', ...
       f0/1e6, fs/1e6, c);

% One element of a linear array, 0.22 x 5 mm (half a wavelength by 11), in NX x NY pieces.
W = 0.22e-3; H = 5e-3;
points = [0 0 5e-3; 0 0 20e-3; 3e-3 1e-3 10e-3];
print_header(sprintf('Linear array element %.2f x %.0f mm', W*1e3, H*1e3), points);
for sub = [1 1; 1 4; 2 16]'
  Th = xdc_linear_array(1, W, H, 0.02e-3, sub(1), sub(2), [0 0 1]);
  printf('%-40s', sprintf('  %d x %d rectangles of %.3f x %.3f mm', sub(1), sub(2), W/sub(1)*1e3, H/sub(2)*1e3));
  for k = 1:rows(points)
    P = points(k, :);
    exact = @(t) rectangle_exact(t, c, fs, P, -W/2, W/2, -H/2, H/2);
    printf('%13.2e', error_at(Th, P, exact, fs, p, steps));
  end
  printf('\n');
  xdc_free(Th);
end
% The same element as one bounding-line element: its response is the exact one, integrated
% numerically between the times where it has kinks.
Th = xdc_linear_array(1, W, H, 0.02e-3, 1, 1, [0 0 1]);
xdc_line_convert(Th);
printf('%-40s', '  1 line element (xdc_line_convert)');
for k = 1:rows(points)
  P = points(k, :);
  exact = @(t) rectangle_exact(t, c, fs, P, -W/2, W/2, -H/2, H/2);
  printf('%13.2e', error_at(Th, P, exact, fs, p, steps, true));
end
printf('\n');
xdc_free(Th);

% A flat piston of radius 5 mm tiled with squares of side S.
a = 5e-3;
points = [0 0 10e-3; 0 0 40e-3; 3e-3 0 20e-3];
print_header(sprintf('Piston, radius %.0f mm', a*1e3), points);
for S = [1 0.5 0.25] * 1e-3
  Th = xdc_piston(a, S);
  xdc_times_focus(Th, 0, 0);
  printf('%-40s', sprintf('  squares of %.2f mm', S*1e3));
  for k = 1:rows(points)
    P = points(k, :);
    exact = @(t) piston_exact(t, c, fs, P, a);
    printf('%13.2e', error_at(Th, P, exact, fs, p, steps));
  end
  printf('\n');
  xdc_free(Th);
end

% A concave bowl of rim radius 10 mm and focal radius 50 mm, on its axis.
a = 10e-3; Rf = 50e-3;
depths = [30e-3 50e-3 80e-3];
print_header(sprintf('Concave bowl, radius %.0f mm, focus %.0f mm', a*1e3, Rf*1e3), [0 0 1] .* depths');
for S = [1 0.5 0.25] * 1e-3
  Th = xdc_concave(a, Rf, S);
  xdc_times_focus(Th, 0, 0);
  printf('%-40s', sprintf('  squares of %.2f mm', S*1e3));
  for z = depths
    exact = @(t) bowl_on_axis_exact(t, c, fs, z, a, Rf);
    printf('%13.2e', error_at(Th, [0 0 z], exact, fs, p, steps));
  end
  printf('\n');
  xdc_free(Th);
end

% Normal and accurate timing (set_option('accurate_time_calc', 1)) on an 8 x 8 mm square in
% 1 mm tiles, where the corners of each tile arrive unevenly.
D = 8e-3;
points = [0 0 10e-3; 3e-3 2e-3 5e-3; 6e-3 0 8e-3];
print_header(sprintf('Square %.0f x %.0f mm in 1 mm tiles', D*1e3, D*1e3), points);
Th = xdc_linear_array(1, D, D, 0.02e-3, 8, 8, [0 0 1]);
for accurate = [0 1]
  set_option('accurate_time_calc', accurate);
  printf('%-40s', ['  ' {'normal timing', 'accurate timing'}{accurate + 1}]);
  for k = 1:rows(points)
    P = points(k, :);
    exact = @(t) rectangle_exact(t, c, fs, P, -D/2, D/2, -D/2, D/2);
    printf('%13.2e', error_at(Th, P, exact, fs, p, steps));
  end
  printf('\n');
end
set_option('accurate_time_calc', 0);
xdc_free(Th);

% The approximations kept by design, and their sizes.
printf('\nSpreading 1/(2 pi R) taken 1.5 samples late: -1.5 c Ts / R = %.2f %% at 10 mm\n', -1.5 * c / fs / 10e-3 * 100);
for a = [10e-3 25e-3]
  % All of the bowl reaches its centre of curvature at once: the response there holds the
  % weight of every square over 2 pi Rf, against the spherical cap's area over 2 pi Rf.
  Th = xdc_concave(a, Rf, 0.1e-3);
  xdc_times_focus(Th, 0, 0);
  h = calc_h(Th, [0 0 Rf]);
  cap = 2*pi*Rf*(Rf - sqrt(Rf^2 - a^2));
  printf('Bowl %2.0f / %.0f mm in 0.1 mm squares: at the focus %.2f %% below the closed form (projected area: %.2f %%)\n', ...
         a*1e3, Rf*1e3, (1 - sum(h) / fs * 2*pi*Rf / cap) * 100, (1 - pi*a^2 / cap) * 100);
  xdc_free(Th);
end
ekvara_end;
