% The field calculations as a user runs them: calc_h, calc_hp and calc_hhp on a small
% rectangle and on a linear array, checked against the physics and against each other.
function test_field()
  Mat_ekvara(5001, -1);
  cleanup = onCleanup(@() Mat_ekvara(5002));
  c = 1540;
  fs = 100e6;

  % One 0.4 mm x 0.3 mm rectangle: on its axis the response is a single sample of
  % area * fs / (2 pi r) at the first sample time at or after r/c.
  w = 0.4e-3; hgt = 0.3e-3;
  rect = [1, -w/2 -hgt/2 0, -w/2 hgt/2 0, w/2 hgt/2 0, w/2 -hgt/2 0, 1, w, hgt, 0 0 0];
  Th = xdc_rectangles(rect, [0 0 0], [0 0 0.05]);
  z = 0.04;
  [h, t0] = calc_h(Th, [0 0 z]);
  k = find(h ~= 0);
  assert(numel(k), 1);
  assert(round((t0 + (k - 1) / fs) * fs), ceil(z / c * fs));
  assert(h(k), w * hgt * fs / (2 * pi * z), 2e-3 * h(k));
  assert(h(end), 0);

  % Off the axis the time integral is still area / (2 pi r).
  P = [5e-3 3e-3 0.06];
  h = calc_h(Th, P);
  assert(sum(h) / fs, w * hgt / (2 * pi * norm(P)), 3e-3 * w * hgt / (2 * pi * norm(P)));

  % A linear array with a pulse: calc_hp is calc_h convolved with impulse response and
  % excitation, each convolution a sum times 1/fs.
  Ta = xdc_linear_array(16, 0.25e-3, 4e-3, 0.05e-3, 1, 4, [0 0 0.03]);
  imp = sin(2*pi*4e6*(0:29)/fs) .* hanning(30)';
  ex = sin(2*pi*4e6*(0:24)/fs);
  xdc_impulse(Ta, imp);
  xdc_excitation(Ta, ex);
  points = [0 0 0.02; 2e-3 0 0.03; -4e-3 1e-3 0.045];
  [h, th] = calc_h(Ta, points);
  [hp, tp] = calc_hp(Ta, points);
  assert(size(hp, 2), 3);
  assert(tp, th, 1e-15);
  for j = 1:3
    expected = conv(conv(h(1:end-1, j), imp(:)), ex(:)) / fs^2;
    got = hp(1:numel(expected), j);
    assert(got, expected, 1e-10 * max(abs(expected)));
  end

  % calc_hhp with one aperture both ways: the response convolved with itself and with the
  % transmit pulse and the receive impulse response.
  [hhp, thhp] = calc_hhp(Ta, Ta, points(2, :));
  [h1, t1] = calc_h(Ta, points(2, :));
  h1 = h1(1:end-1);
  expected = conv(conv(conv(h1, h1), imp(:)), conv(imp(:), ex(:))) / fs^4;
  assert(thhp, 2 * t1, 1e-15);
  assert(hhp(1:numel(expected)), expected, 1e-10 * max(abs(expected)));

  % One output asked for: the matrix alone.
  [hp1, t1] = calc_hp(Ta, points(1, :));
  only = calc_hp(Ta, points(1, :));
  assert(only, hp1);

  % Bad points and bad handles end with their messages and leave the module usable.
  err = error_of(@() calc_h(Ta, [0 0.02]));
  assert(!isempty(strfind(err, 'Error: Field points must be given as a matrix with three columns')), err);
  err = error_of(@() calc_hp(Ta, [0 NaN 0.02]));
  assert(!isempty(strfind(err, 'Error: Field point coordinates must be finite')), err);
  err = error_of(@() calc_h(Th, [0 0 0]));
  assert(!isempty(strfind(err, 'Error: Field point coincides with the centre of a rectangle')), err);
  err = error_of(@() calc_hhp(Ta, 42, points));
  assert(!isempty(strfind(err, 'Ekvara error: This aperture has not been defined')), err);
  h2 = calc_h(Ta, points);
  assert(h2, h);

  % Close to a large rectangle in one piece, and on its surface: finite responses, never
  % negative, and finite pressures.
  s = 5e-3;
  big = xdc_rectangles([1, -s -s 0, -s s 0, s s 0, s -s 0, 1, 2*s, 2*s, 0 0 0], [0 0 0], [0 0 1]);
  xdc_impulse(big, imp);
  xdc_excitation(big, ex);
  near = [4e-3 4e-3 0.5e-3; 2e-3 0 1e-3; 1e-3 2e-3 0; 5e-3 1e-3 0];
  h = calc_h(big, near);
  assert(all(isfinite(h(:))) && all(h(:) >= 0));
  hp = calc_hp(big, near);
  assert(all(isfinite(hp(:))) && any(hp(:) ~= 0));

  xdc_free(big);
  xdc_free(Th);
  xdc_free(Ta);
end
