% The scattering calculations as a user runs them: a small linear array, a short pulse and a
% handful of scatterers through calc_scat, calc_scat_multi and calc_scat_all.
function test_scat()
  Mat_ekvara(5001, -1);
  cleanup = onCleanup(@() Mat_ekvara(5002));
  fs = 100e6;
  N = 8;
  Th = xdc_linear_array(N, 0.3e-3, 5e-3, 0.05e-3, 1, 3, [0 0 0.03]);
  t = (0:39) / fs;
  xdc_impulse(Th, sin(2*pi*5e6*t) .* (0.5 - 0.5*cos(2*pi*(0:39)/40)));
  xdc_excitation(Th, sin(2*pi*5e6*(0:19)/fs));
  points = [0 0 0.02; 1e-3 0 0.03; -2e-3 1e-3 0.04];
  amps = [1; -0.5; 2];

  % One scatterer: the pulse-echo field at its position times its amplitude.
  [hhp, t1] = calc_hhp(Th, Th, points(2, :));
  [v, t2] = calc_scat(Th, Th, points(2, :), 3);
  assert(t2, t1);
  assert(size(v), [numel(hhp) - 1, 1]);
  assert(v, 3 * hhp(1:end-1), 1e-9 * max(abs(hhp)));

  % Per receive element: the columns add up to the summed signal; the apodization of the
  % receiving aperture is as it was.
  xdc_apodization(Th, [0; 2e-5], [hanning(N)'; ones(1, N)]);
  apo = xdc_get(Th, 'apo');
  [v, t0] = calc_scat(Th, Th, points, amps);
  [rf, t3] = calc_scat_multi(Th, Th, points, amps);
  assert(size(rf, 2), N);
  assert(t3, t0);
  assert(rf(end, :), zeros(1, N));
  assert(sum(rf(1:numel(v), :), 2), v, 1e-9 * max(abs(v)));
  assert(xdc_get(Th, 'apo'), apo);

  % A failure part-way through leaves the apodization too.
  r = xdc_get(Th, 'rect');
  centre = r(8:10, 4)';   % centre of the first rectangle of element 2
  err = error_of(@() calc_scat_multi(Th, Th, [points(1, :); centre], [1; 1]));
  assert(!isempty(strfind(err, 'Error: Field point coincides with the centre of a rectangle')), err);
  assert(xdc_get(Th, 'apo'), apo);

  % Every pair: N*N columns, symmetric when one aperture transmits and receives; decimation
  % by 2 keeps every second sample of the full-rate data.
  [all1, s1] = calc_scat_all(Th, Th, points, amps, 1);
  assert(size(all1, 2), N * N);
  peak = max(abs(all1(:)));
  for j = 1:N
    for k = j+1:N
      assert(all1(:, (j-1)*N + k), all1(:, (k-1)*N + j), 1e-9 * peak);
    end
  end
  [all2, s2] = calc_scat_all(Th, Th, points, amps, 2);
  first = round(s2 * fs) - round(s1 * fs);   % full-rate row of decimated row 1, from 0
  rows = first + 1 + 2 * (0:size(all2, 1) - 2);
  assert(all2(1:end-1, :), all1(rows, :), 1e-12 * peak);

  err = error_of(@() calc_scat_all(Th, Th, points, amps, 0));
  assert(!isempty(strfind(err, 'Error: Decimation factor must be at least 1')), err);
  xdc_free(Th);
end
