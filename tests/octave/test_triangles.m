% Triangle elements as a script uses them: a square made of two triangles against the same
% square as a rectangle converted by xdc_convert and through the option use_triangles, the
% on-axis response of a piston made of triangles against its closed form, xdc_triangles_old,
% the report, xdc_get and the refusals.
function test_triangles()
  evalc('Mat_ekvara(5001, -1);');
  cleanup = onCleanup(@() evalc('Mat_ekvara(5002);'));
  c = 1540;
  fs = 100e6;

  % A 2 mm square as two triangles cut along its diagonal.
  s = 1e-3;
  T = [1 -s -s 0 -s s 0 s s 0 1; 1 -s -s 0 s -s 0 s s 0 1];
  Tt = xdc_triangles(T, [0 0 0], [0 0 0.04]);
  tri = xdc_get(Tt, 'tri');
  assert(size(tri), [15 2]);
  assert(tri(:, 2)', [0 1 1 0 0 0 -s -s 0 s -s 0 s s 0]);
  assert(isequal(size(xdc_get(Tt, 'rect')), [26 0]));

  % The same square as one rectangle, converted: the same two triangles, the same response.
  R = [1 -s -s 0 -s s 0 s s 0 s -s 0 1 2*s 2*s 0 0 0];
  Tr = xdc_rectangles(R, [0 0 0], [0 0 0.04]);
  xdc_convert(Tr);
  assert(xdc_get(Tr, 'tri'), tri);
  P = [0.3e-3 -0.2e-3 5e-3; 3e-3 1e-3 4e-3];
  [ht, tt] = calc_h(Tt, P);
  [hr, tr] = calc_h(Tr, P);
  assert(hr, ht);
  assert(tr, tt);
  % Above the interior the whole circle is heard until it reaches the nearest edge (x = 1 mm):
  % c. Past the diagonal the two triangles' integrated cuts cancel to about 1e-8.
  k = floor((sqrt(P(1, 3)^2 + 0.7e-3^2) / c - tt) * fs) - 1;
  first = ceil((P(1, 3) / c - tt) * fs) + 2;
  assert(ht(first:k, 1), c * ones(k - first + 1, 1), 1e-6 * c);

  % The option converts every rectangle-based constructor's aperture.
  set_option('use_triangles', 1);
  Tu = xdc_rectangles(R, [0 0 0], [0 0 0.04]);
  assert(xdc_get(Tu, 'tri'), tri);
  Tp = xdc_piston(2e-3, 1e-3);
  assert(size(xdc_get(Tp, 'tri')), [15 24]);
  set_option('use_rectangles', 1);

  % A piston of radius a as a fan of triangles: on its axis the response is c from z/c until
  % the circle reaches the rim, then 0 (sample means of that box).
  a = 3e-3;
  n = 360;
  phi = 2 * pi * (0:n) / n;
  F = [ones(n, 1) zeros(n, 3) a*cos(phi(1:n))' a*sin(phi(1:n))' zeros(n, 1) ...
       a*cos(phi(2:n+1))' a*sin(phi(2:n+1))' zeros(n, 1) ones(n, 1)];
  Tf = xdc_triangles(F, [0 0 0], [0 0 0.04]);
  z = 10e-3;
  [h, t] = calc_h(Tf, [0 0 z]);
  lo = t + ((0:numel(h) - 1)' - 0.5) / fs;
  overlap = max(0, min(lo + 1 / fs, sqrt(z^2 + a^2) / c) - max(lo, z / c));
  assert(h, c * overlap * fs, 2e-3 * c);

  % One element of triangles: focused at infinity, weighted by its own apodization.
  To = xdc_triangles_old(T(:, 2:10), [1 0.5], [0 0 0], 0.25);
  [ho, to] = calc_h(To, P(1, :));
  Th = xdc_triangles([T(:, 1:10) [1; 0.5]], [0 0 0], [0 0 1e30]);
  [hh, th] = calc_h(Th, P(1, :));
  assert(ho, 0.25 * hh, 1e-12 * c);
  assert(to, th);

  % The report lists the triangles.
  text = evalc('xdc_show(Tt, ''elements'')');
  assert(!isempty(strfind(text, ...
    sprintf('Physical element number 1 consists of 0 rectangles and 2 triangles and 0 line elements \n'))));
  assert(!isempty(strfind(text, ...
    sprintf('       2    1.00  ( -1.00,  -1.00,   0.00) (  1.00,  -1.00,   0.00) (  1.00,   1.00,   0.00) \n'))));

  % Refusals name what is wrong and leave the table as it was.
  assert(error_of(@() xdc_triangles(T(:, 1:10), [0 0 0], [0 0 0.04])), ...
         'Mat_ekvara: Error: Element matrix has too few columns');
  assert(error_of(@() xdc_triangles_old(T(:, 2:10), 1, [0 0 0], 1)), ...
         'Mat_ekvara: Error: Apodization vector must have one value for each triangle');
  assert(error_of(@() Mat_ekvara(1030)), ...
         'Mat_ekvara: Internal Error 5: Too few parameters to convert aperture to triangles');
  xdc_free(Tr);
  assert(error_of(@() xdc_convert(Tr)), ...
         'Mat_ekvara: Ekvara error: This aperture has been freed and is not defined');
  [h2, t2] = calc_h(Tt, P);
  assert(h2, ht);
end
