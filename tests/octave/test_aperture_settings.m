% Focusing, apodization, element-level settings, pulses, baffle and the aperture report as a
% user meets them through the m-files, on an aperture of three 1 mm x 2 mm rectangles.
function test_aperture_settings()
  Mat_ekvara(5001, -1);
  cleanup = onCleanup(@() Mat_ekvara(5002));
  c = 1540;
  x = [-1e-3, 0, 1e-3];
  rect = zeros(3, 19);
  for k = 1:3
    rect(k, :) = [k, x(k)-0.5e-3 -1e-3 0, x(k)-0.5e-3 1e-3 0, x(k)+0.5e-3 1e-3 0, x(k)+0.5e-3 -1e-3 0, ...
                  1, 1e-3, 2e-3, x(k) 0 0];
  end
  Th = xdc_rectangles(rect, [x' zeros(3, 2)], [0 0 0.04]);

  % Point focus: delays are the path differences to the reference point, over c.
  xdc_focus(Th, 0, [0 0 0.03]);
  d = xdc_get(Th, 'focus');
  assert(size(d), [4 1]);
  expected = (0.03 - sqrt(x'.^2 + 0.03^2)) / c;
  assert(d(2:4), expected, 1e-18);

  % The quantization reminder shows in quiet mode too; new delays are whole steps.
  out = evalc('xdc_quantization(Th, 1e-9)');
  assert(out, sprintf('Warning: Remember to set the focus time line for this aperture\n'));
  xdc_focus(Th, [0; 1e-5], [0 0 0.03; 0 0 0.05]);
  d = xdc_get(Th, 'focus');
  assert(size(d), [4 2]);
  steps = d(2:4, :) / 1e-9;
  assert(abs(steps - round(steps)) < 1e-6);
  xdc_quantization(Th, 0);

  % Own delays, a refused matrix that leaves them, dynamic focusing.
  xdc_times_focus(Th, 0, [1e-7 2e-7 3e-7]);
  err = error_of(@() xdc_times_focus(Th, 0, [1e-7 2e-7]));
  assert(err, 'Mat_ekvara: Error: Delay matrix must have one column for each physical aperture element');
  assert(xdc_get(Th, 'focus'), [0; 1e-7; 2e-7; 3e-7]);
  xdc_dynamic_focus(Th, 2e-6, 0.1, 0);
  assert(xdc_get(Th, 'focus'), [2e-6; 0; 0; 0]);
  xdc_center_focus(Th, [0 0 1e-3]);
  out = evalc('xdc_show(Th, 7)');
  assert(!isempty(strfind(out, 'The reference point for focusing is at  (x,y,z) = (    0.0000,     0.0000,     1.0000) mm')));

  % Apodization time line and rectangle weights and delays; a bad row is reported and skipped.
  xdc_apodization(Th, [0; 1e-5], [1 0.5 1; 0 1 0]);
  assert(xdc_get(Th, 'apo'), [0 1e-5; 1 0; 0.5 1; 1 0]);
  out = evalc('ele_apodization(Th, [0; 2], [9; 0.25])');
  assert(out, sprintf('Ekvara error: Illegal element number when setting mathematical element apodization\n'));
  ele_delay(Th, 3, 4e-8);
  r = xdc_get(Th, 'rect');
  assert(size(r), [26 3]);
  assert(r(5, :), [1 0.25 1]);
  assert(r(23, :), [0 0 4e-8]);
  assert(r(1, :), [0 1 2]);
  assert(size(xdc_get(Th, 'tri')), [15 0]);

  % Pulses, element waveforms and the baffle as the report shows them.
  xdc_impulse(Th, [1 2 3]);
  xdc_excitation(Th, [1; 2; 3]);
  ele_waveform(Th, 2, [1 -1 1 -1]);
  xdc_baffle(Th, 0.7);
  out = evalc('xdc_show(Th, ''elements'')');
  assert(!isempty(strfind(out, sprintf('Impulse response consists of 3 samples\nExcitation response consists of 1 samples\nPhysical elements uses individual excitation\n'))));
  assert(!isempty(strfind(out, sprintf('Aperture uses the soft-baffle boundary condition\n'))));
  assert(!isempty(strfind(out, sprintf('    This physical element uses an individual excitation with 4 samples\n'))));
  out = evalc('xdc_show(Th, ''apo'')');
  assert(!isempty(strfind(out, sprintf('Time [us]  Apodization (Element: Value)\n   0.0000   (  1, 1.0000)  (  2, 0.5000)  (  3, 1.0000)  \n  10.0000   '))));
  err = error_of(@() xdc_impulse(Th, []));
  assert(err, 'Mat_ekvara: Error: Impulse response must have at least one sample');

  % A freed handle is refused by every command.
  xdc_free(Th);
  err = error_of(@() xdc_show(Th));
  assert(err, 'Mat_ekvara: Ekvara error: This aperture has been freed and is not defined');
  err = error_of(@() xdc_get(Th, 'apo'));
  assert(err, 'Mat_ekvara: Ekvara error: This aperture has been freed and is not defined');
  err = error_of(@() xdc_free(Th + 1));
  assert(err, 'Mat_ekvara: Ekvara error: This aperture has not been defined');
end
