% Apertures of user rectangles as a script builds them: grouping into physical elements,
% gaps in the numbering, the default focus and apodization, steep-rectangle reports and
% the refusals of malformed matrices.
function test_rectangles()
  evalc('Mat_ekvara(5001, -1);');
  cleanup = onCleanup(@() evalc('Mat_ekvara(5002);'));
  c = 1540;

  % Five rectangles: two for element 1, three for element 2.
  numbers = [1 1 2 2 2]';
  xs = (0:4)' * 1e-3;
  r = rect_rows(numbers, xs);
  centers = [0.5e-3 0 0; 3e-3 0 0];
  focus = [0 0 0.04];
  Th = xdc_rectangles(r, centers, focus);
  assert(isequal(size(Th), [1 1]));
  assert(Th, 0);

  info = Mat_ekvara(1101, Th, 1);
  assert(isequal(size(info), [26 5]));
  assert(info(1, :), [0 0 1 1 1]);
  assert(info(2, :), [0 1 0 1 2]);
  assert(info(3:5, :), repmat([1e-3; 2e-3; 1], 1, 5));
  assert(info(6:7, :), zeros(2, 5));
  assert(info(8, :), xs');
  assert(info(11:22, :), r(:, 2:13)');
  assert(info(23, :), zeros(1, 5));
  assert(info(24:26, :), centers([1 1 2 2 2], :)');

  % One focus entry at time 0 towards the focus, one apodization entry of ones.
  delays = Mat_ekvara(1101, Th, 4);
  expected = [0; (norm(focus) - sqrt(sum((centers - focus) .^ 2, 2))) / c];
  assert(delays, expected, 1e-18);
  assert(Mat_ekvara(1101, Th, 5), [0; 1; 1]);

  % Element 1 never appears: it stays empty, centred at the origin.
  Tg = xdc_rectangles(rect_rows([2 2]', [0 1e-3]'), centers, focus);
  assert(Tg, 1);
  gap = Mat_ekvara(1101, Tg, 1);
  assert(gap(1, :), [1 1]);
  gap_delays = Mat_ekvara(1101, Tg, 4);
  assert(gap_delays(2), 0);
  assert(gap_delays(3), expected(3), 1e-18);

  % A steep rectangle is kept and reported, also in quiet mode.
  steep = rect_rows(1, 0);
  steep(13) = 0.02;
  text = evalc('Ts = xdc_rectangles(steep, [0 0 0], focus);');
  report = sprintf('case 1\nWarning: Excessively large value for tan_xz or tan_yz\n');
  assert(strncmp(text, report, numel(report)));
  steep_info = Mat_ekvara(1101, Ts, 1);
  assert(steep_info(6), 20, 1e-9);

  % Malformed matrices are refused and create nothing: the next handle is still 3.
  split = rect_rows([1 2 1 2]', zeros(4, 1));
  fractional = rect_rows([1.5 2]', [0 0]');
  holey = r;
  holey(2, 6) = NaN;
  assert(error_of(@() xdc_rectangles([], centers, focus)), 'Mat_ekvara: Error: Element matrix is empty');
  assert(error_of(@() xdc_rectangles(r(:, 1:18), centers, focus)), ...
         'Mat_ekvara: Error: Element matrix has too few columns');
  assert(error_of(@() xdc_rectangles(fractional, centers, focus)), ...
         'Mat_ekvara: Error: Illegal physical element number in element matrix');
  assert(error_of(@() xdc_rectangles(split, centers, focus)), ...
         'Mat_ekvara: Error: Rows of one physical element must be consecutive');
  assert(error_of(@() xdc_rectangles(holey, centers, focus)), ...
         'Mat_ekvara: Error: Element matrix contains a value that is not finite');
  assert(error_of(@() xdc_rectangles(r, centers(1, :), focus)), ...
         'Mat_ekvara: Error: Center matrix must have one row for each physical element and three columns');
  assert(error_of(@() xdc_rectangles(r, centers, [0 0])), 'Mat_ekvara: Error: Focus point must have three values');
  assert(error_of(@() Mat_ekvara(1021, r, centers)), ...
         'Mat_ekvara: Internal Error 5: Too few parameters to define aperture with rectangles');
  assert(xdc_rectangles(r, centers, focus), 3);
end

% Flat 1 mm x 2 mm rectangles centred at (x, 0, 0), one row per element number.
function r = rect_rows(numbers, xs)
  w = 1e-3;
  h = 2e-3;
  n = numel(numbers);
  x0 = xs - w / 2;
  x1 = xs + w / 2;
  y0 = -h / 2 * ones(n, 1);
  y1 = h / 2 * ones(n, 1);
  z = zeros(n, 1);
  r = [numbers, x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z, ones(n, 1), w * ones(n, 1), h * ones(n, 1), xs, z, z];
end
