% Memory stays flat over many jobs: 2,000 times an aperture is built, given a pulse, used for a
% pulse-echo field and freed. After a warm-up the resident size of the process may not grow by
% more than 5 %.
function test_resources()
  error_of(@() ekvara_end());
  ekvara_init(-1);
  pts = [0 0 0.03; 0.002 0 0.04; -0.002 0 0.05];
  pulse = sin(2 * pi * (0:39) / 20);
  rss = zeros(1, 2000);
  for k = 1:2000
    Th = xdc_linear_array(16, 2e-4, 5e-3, 5e-5, 1, 2, [0 0 0.04]);
    xdc_impulse(Th, pulse);
    xdc_excitation(Th, pulse(1:20));
    hhp = calc_hhp(Th, Th, pts);
    xdc_free(Th);
    rss(k) = resident_kb();
  end
  ekvara_end();
  warm = rss(200);
  assert(max(rss(200:end)) <= 1.05 * warm, 'resident size grew from %d kB to %d kB', warm, max(rss));
  assert(all(isfinite(hhp(:))) && any(hhp(:)));
end

% The resident set of this process in kB, from the kernel's status file.
function kb = resident_kb()
  text = fileread('/proc/self/status');
  kb = sscanf(regexp(text, 'VmRSS:\s*\d+', 'match', 'once')(7:end), '%d');
end
