% Bounding-line elements as a script uses them: a region from its lines and its response
% against the closed form of the surface integral, the conversion of an array through
% xdc_line_convert and through the option use_lines, the report and the refusals.
function test_lines()
  evalc('Mat_ekvara(5001, -1);');
  cleanup = onCleanup(@() evalc('Mat_ekvara(5002);'));
  c = 1540;
  fs = 100e6;

  % A 1 mm x 2 mm rectangle [0, 1] x [0, 2] mm from four lines.
  L = [1 1 0 1 0 0; 1 1 0 1 1e-3 1; 1 1 0 0 0 1; 1 1 0 0 2e-3 0];
  Th = xdc_lines(L, [0.5e-3 1e-3 0], [0 0 0.04]);
  assert(Th, 0);
  assert(isequal(size(xdc_get(Th, 'rect')), [26 0]));

  % The whole response integrates to the surface integral of 1/(2 pi r), which has a closed
  % form for a rectangle seen from a point at height z.
  P = [0.3e-3 1.5e-3 3e-3];
  [h, t] = calc_h(Th, P);
  F = @(x, y, z) x .* log(y + sqrt(x.^2 + y.^2 + z^2)) + y .* log(x + sqrt(x.^2 + y.^2 + z^2)) ...
                 - z * atan(x .* y ./ (z * sqrt(x.^2 + y.^2 + z^2)));
  x0 = -P(1); x1 = 1e-3 - P(1); y0 = -P(2); y1 = 2e-3 - P(2);
  S = F(x1, y1, P(3)) - F(x0, y1, P(3)) - F(x1, y0, P(3)) + F(x0, y0, P(3));
  assert(sum(h) / fs, S / (2 * pi), 1e-4 * S / (2 * pi));
  % Above the interior the full circle is inside until it reaches the nearest edge: c.
  k = round((sqrt(P(3)^2 + 0.3e-3^2) / c - t) * fs);
  assert(h(4:k - 2), c * ones(k - 5, 1), 1e-6 * c);

  % A linear array converted to lines radiates like its rectangles far away.
  Tr = xdc_linear_array(4, 0.2e-3, 2e-3, 0.05e-3, 1, 1, [0 0 0.04]);
  Ta = xdc_linear_array(4, 0.2e-3, 2e-3, 0.05e-3, 1, 1, [0 0 0.04]);
  xdc_line_convert(Ta);
  far = [1e-3 0 0.05];
  [hr, tr] = calc_h(Tr, far);
  [ha, ta] = calc_h(Ta, far);
  assert(sum(ha), sum(hr), 1e-3 * sum(hr));
  assert(abs(ta - tr) < 3 / fs);

  % The option converts every rectangle-based constructor's aperture; 1022 is never touched.
  set_option('use_lines', 1);
  Tu = xdc_linear_array(4, 0.2e-3, 2e-3, 0.05e-3, 1, 1, [0 0 0.04]);
  assert(isequal(size(xdc_get(Tu, 'rect')), [26 0]));
  [hu, tu] = calc_h(Tu, far);
  assert(hu, ha);
  assert(tu, ta);
  set_option('use_rectangles', 1);

  % The report lists the lines; vertical ones numbered from 1, the others from 0.
  text = evalc('xdc_show(Th, ''elements'')');
  assert(!isempty(strfind(text, ...
    sprintf('Physical element number 1 consists of 0 rectangles and 0 triangles and 1 line elements \n'))));
  assert(!isempty(strfind(text, sprintf('        1            2        Infinite       x1=    1.0000           1        1.000000\n'))));
  assert(!isempty(strfind(text, sprintf('        0            3          0.0000       y1=    2.0000           0        1.000000\n'))));

  % Refusals name what is wrong and leave the table as it was.
  assert(error_of(@() xdc_lines(L(:, 1:5), [0 0 0], [0 0 0.04])), ...
         'Mat_ekvara: Error: Element matrix has too few columns');
  bad = L; bad(4, 2) = 5;
  assert(error_of(@() xdc_lines(bad, [0 0 0], [0 0 0.04])), ...
         'Mat_ekvara: Error: Illegal line element number in element matrix');
  assert(error_of(@() Mat_ekvara(1031)), ...
         'Mat_ekvara: Internal Error 5: Too few parameters to convert aperture to lines');
  xdc_free(Tr);
  assert(error_of(@() xdc_line_convert(Tr)), ...
         'Mat_ekvara: Ekvara error: This aperture has been freed and is not defined');
  [h2, t2] = calc_h(Th, P);
  assert(h2, h);
end
