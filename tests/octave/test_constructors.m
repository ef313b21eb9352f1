% Every parametric transducer as a script builds it: the m-files pass their arguments in
% the documented order (element counts, pitches, rows, lens radii, tilings), refusals reach
% the user as errors and leave nothing behind, and the fields of a focused array and of a
% concave bowl peak where they focus.
function test_constructors()
  evalc('Mat_ekvara(5001, -1);');
  cleanup = onCleanup(@() evalc('Mat_ekvara(5002);'));
  mm = 1e-3;
  f = [0 0 40] * mm;

  % Linear array: N = 3, W = 0.4, H = 5, K = 0.1 mm, NX = 2, NY = 1.
  Th = xdc_linear_array(3, 0.4*mm, 5*mm, 0.1*mm, 2, 1, f);
  r = Mat_ekvara(1101, Th, 1);
  assert(size(r), [26 6]);
  assert(r(1, :), [0 0 1 1 2 2]);
  assert(r(24, 1:2:end), [-0.5 0 0.5] * mm, 1e-18);
  assert(r(3:4, :), repmat([0.2; 5] * mm, 1, 6), 1e-18);
  assert(r(11, 1:2), [-0.7 -0.5] * mm, 1e-18);
  assert(Mat_ekvara(1101, Th, 5), [0; 1; 1; 1]);

  % Multi-row: heights (2, 4, 2) mm with Ky = 1 mm put the rows at y = -4, 0, 4 mm.
  Th = xdc_linear_multirow(2, 1*mm, 3, [2 4 2]*mm, 0.5*mm, 1*mm, 1, 1, f);
  r = Mat_ekvara(1101, Th, 1);
  assert(r(25, :), [-4 -4 0 0 4 4] * mm, 1e-18);
  assert(r(4, :), [2 2 4 4 2 2] * mm, 1e-18);

  % Elevation lens: the outer edges touch z = 0, the centre lies Rf(1 - cos(theta)) behind.
  Rf = 20*mm;
  Th = xdc_focused_array(2, 1*mm, 5*mm, 0.2*mm, Rf, 1, 4, f);
  r = Mat_ekvara(1101, Th, 1);
  assert(r(26, :), repmat(-(Rf - Rf*cos(asin(0.125))), 1, 8), 1e-15);
  assert(r(13, 1), 0, 1e-15);
  Tm = xdc_focused_multirow(2, 1*mm, 1, 5*mm, 0.2*mm, 0.1*mm, Rf, 1, 4, f);
  m = Mat_ekvara(1101, Tm, 1);
  assert(m(24:26, :), r(24:26, :), 1e-17);
  assert(m(4, :), repmat(1.25*mm, 1, 8), 1e-18);

  % Convex: two elements at +-asin(W/R)/2 on the arc of radius R.
  R = 10*mm;
  Th = xdc_convex_array(2, 1*mm, 3*mm, 0, R, 1, 1, f);
  r = Mat_ekvara(1101, Th, 1);
  a = asin(0.1) / 2;
  assert(r(24, :), [-1 1] * R * sin(a), 1e-17);
  assert(r(26, :), [1 1] * (R*cos(a) - R), 1e-17);
  Th = xdc_convex_focused_array(3, 1*mm, 4*mm, 0.1*mm, 30*mm, 15*mm, 2, 3, f);
  r = Mat_ekvara(1101, Th, 1);
  assert(size(r, 2), 18);
  zf = 15*mm * cos(asin(4/30));
  rc = sqrt(r(24, :).^2 + (r(26, :) + 30*mm).^2);
  assert(rc, repmat((30*mm - 15*mm) + zf, 1, 18), 1e-15);
  Tm = xdc_convex_focused_multirow(3, 1*mm, 1, 4*mm, 0.1*mm, 0.5*mm, 30*mm, 15*mm, 2, 3, f);
  m = Mat_ekvara(1101, Tm, 1);
  assert(m(24:26, :), r(24:26, :), 1e-17);

  % 2-D array: only the value in row 2, column 1 is above 0.5.
  Th = xdc_2d_array(2, 2, 1*mm, 1*mm, 0.5*mm, 0.5*mm, [0 0.5; 1 0], 1, 1, f);
  r = Mat_ekvara(1101, Th, 1);
  assert(r(24:26), [0.75; -0.75; 0] * mm, 1e-18);

  % Piston and bowl: 80 squares for R = 5 mm, S = 1 mm; the bowl's on its sphere.
  Tp = xdc_piston(5*mm, 1*mm);
  p = Mat_ekvara(1101, Tp, 1);
  assert(size(p, 2), 80);
  Tc = xdc_concave(5*mm, 20*mm, 1*mm);
  c = Mat_ekvara(1101, Tc, 1);
  assert(c(8:9, :), p(8:9, :), 1e-15);
  assert(c(10, :), 20*mm - sqrt((20*mm)^2 - c(8, :).^2 - c(9, :).^2), 1e-15);

  % Refusals end with an error and register nothing: the next handle is the next slot.
  before = Mat_ekvara(1101, Tc, 1);
  next = Tc + 1;
  assert(error_of(@() xdc_linear_array(0, 1*mm, 1*mm, 0, 1, 1, f)), ...
         'Mat_ekvara: Error: Number of elements, rows and sub-elements must be at least 1');
  assert(error_of(@() xdc_linear_multirow(2, 1*mm, 3, [1 1]*mm, 0, 0, 1, 1, f)), ...
         'Mat_ekvara: Error: Heights vector must have one value for each row');
  assert(error_of(@() xdc_focused_array(2, 1*mm, 5*mm, 0, 2*mm, 1, 1, f)), ...
         ['Mat_ekvara: Error: Transducer geometry is undefined for these parameters: the element corners of ' ...
          'xdc_focused_array are not finite; a radius must not be below the half width or height it bends, ' ...
          'and every coordinate must stay within +-1.8e308 m']);
  assert(error_of(@() xdc_2d_array(2, 2, 1*mm, 1*mm, 0, 0, [1 1 1], 1, 1, f)), ...
         'Mat_ekvara: Error: Enable matrix must have NX times NY values');
  assert(error_of(@() xdc_piston(5*mm, 0)), ...
         'Mat_ekvara: Error: Element size must be positive and the radius finite');
  assert(error_of(@() xdc_concave(25*mm, 20*mm, 1*mm)), ...
         'Mat_ekvara: Error: Concave transducer extends beyond its sphere');
  assert(error_of(@() xdc_convex_array(2, 1*mm, 1*mm, 0, R, 1, 1, [0 0])), ...
         'Mat_ekvara: Error: Focus point must have three values');
  assert(xdc_piston(1*mm, 1*mm), next);
  assert(Mat_ekvara(1101, Tc, 1), before);

  fields_peak_where_they_focus();
end

% A 3 MHz pulse (Hanning-weighted two-cycle impulse response, two-cycle excitation): the
% emitted pressure of a 64-element array focused at 40 mm is largest on the axis at the
% focal depth, and that of a bowl of 50 mm radius near its centre of curvature (a little in
% front of it: the focal shift of a finite aperture).
function fields_peak_where_they_focus()
  fs = 100e6; f0 = 3e6;
  n = numel(0:1/fs:2/f0);
  impulse = sin(2*pi*f0*(0:n-1)/fs) .* (0.5 - 0.5*cos(2*pi*(0:n-1)/(n-1)));
  excitation = sin(2*pi*f0*(0:n-1)/fs);
  peak = @(hp) max(abs(hp));

  Th = xdc_linear_array(64, 0.25e-3, 5e-3, 0.05e-3, 1, 5, [0 0 0.04]);
  xdc_impulse(Th, impulse);
  xdc_excitation(Th, excitation);
  x = (-10:0.5:10)' * 1e-3;
  [~, k] = max(peak(calc_hp(Th, [x, 0*x, 0.04 + 0*x])));
  assert(x(k), 0, 1e-12);
  z = (10:2:80)' * 1e-3;
  [~, k] = max(peak(calc_hp(Th, [0*z, 0*z, z])));
  assert(z(k) >= 0.034 && z(k) <= 0.042, 'linear array peaks at %g m, not near 0.04 m', z(k));

  Tc = xdc_concave(10e-3, 0.05, 0.5e-3);
  xdc_impulse(Tc, impulse);
  xdc_excitation(Tc, excitation);
  [~, k] = max(peak(calc_hp(Tc, [0*z, 0*z, z])));
  assert(z(k) >= 0.042 && z(k) <= 0.052, 'concave bowl peaks at %g m, not near 0.05 m', z(k));
end
