% FIELD_2500  The 2,500-point spatial impulse response job, timed from Octave.
%
%   octave-cli --eval "addpath('build'); addpath('mex/m'); addpath('bench'); field_2500"
%
% A 64-element linear array (0.25 x 5 mm elements, pitch 0.3 mm, focused at 30 mm) and 2,500
% field points on a 50 x 50 grid in the x-z plane, x from -10 to 10 mm, z from 5 to 50 mm,
% at fs = 100 MHz. calc_h with 1 x 10 and 2 x 20 rectangles per element; prints the least
% time of `repeats` calls, the size of the result and the peak memory of a call above what
% Octave held before it (Linux's high-water mark, reset through /proc/self/clear_refs). The thread count is the session's
% (EKVARA_THREADS, else the process's cores); run it under taskset for fewer cores.
function field_2500(repeats)
  if nargin < 1
    repeats = 15;
  end
  [x, z] = meshgrid(linspace(-10e-3, 10e-3, 50), linspace(5e-3, 50e-3, 50));
  points = [x(:), zeros(numel(x), 1), z(:)];
  ekvara_init(-1);
  set_sampling(100e6);
  cleanup = onCleanup(@() ekvara_end());
  for sub = [1 10; 2 20]'
    th = xdc_linear_array(64, 0.25e-3, 5e-3, 0.05e-3, sub(1), sub(2), [0 0 30e-3]);
    best = Inf;
    peak = 0;
    for k = 1:repeats
      before = reset_peak();
      tic;
      h = calc_h(th, points);
      best = min(best, toc);
      peak = max(peak, status_kb('VmHWM') - before);
      clear h;
    end
    h = calc_h(th, points);
    printf('NX %d, NY %2d: %.4f s  (result %d x %d, %.1f MB; peak %.1f MB; module %s)\n', sub(1), ...
           sub(2), best, rows(h), columns(h), 8 * numel(h) / 1e6, peak * 1024 / 1e6, ...
           which('Mat_ekvara')(end-2:end));
    xdc_free(th);
  end
end

% Resets the process's peak resident memory to the present and returns the present (kB).
function now = reset_peak()
  fid = fopen('/proc/self/clear_refs', 'w');
  fprintf(fid, '5');
  fclose(fid);
  now = status_kb('VmRSS');
end

function kb = status_kb(field)
  text = fileread('/proc/self/status');
  kb = str2double(regexp(text, [field ':\s*(\d+)'], 'tokens', 'once'){1});
end
