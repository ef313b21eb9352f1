% A small job of every command, run by scripts/memcheck.sh in Octave under valgrind's memcheck:
% each constructor, setting, report and calculation once, refusals among them, then the end.
function memcheck_job()
  error_of(@() ekvara_end());
  ekvara_init(-1);
  f = [0 0 0.03];
  pts = [0 0 0.03; 0.001 0 0.04];
  pulse = sin(2 * pi * (0:19) / 10);
  T = [xdc_linear_array(4, 2e-4, 5e-3, 5e-5, 1, 2, f), ...
       xdc_2d_array(2, 2, 3e-4, 3e-4, 5e-5, 5e-5, ones(2), 1, 1, f), ...
       xdc_focused_array(3, 2e-4, 5e-3, 5e-5, 0.03, 1, 2, f), ...
       xdc_convex_array(3, 2e-4, 5e-3, 5e-5, 0.05, 1, 1, f), ...
       xdc_convex_focused_array(3, 2e-4, 5e-3, 5e-5, 0.05, 0.03, 1, 2, f), ...
       xdc_piston(1e-3, 0.5e-3), xdc_concave(1e-3, 0.02, 0.5e-3), ...
       xdc_linear_multirow(2, 2e-4, 2, [1e-3 2e-3], 5e-5, 1e-4, 1, 1, f), ...
       xdc_focused_multirow(2, 2e-4, 2, [1e-3 2e-3], 5e-5, 1e-4, 0.03, 1, 1, f), ...
       xdc_convex_focused_multirow(2, 2e-4, 2, [1e-3 2e-3], 5e-5, 1e-4, 0.05, 0.03, 1, 1, f), ...
       xdc_rectangles([1 -1e-4 -1e-3 0 1e-4 -1e-3 0 1e-4 1e-3 0 -1e-4 1e-3 0 1 2e-4 2e-3 0 0 0], [0 0 0], f), ...
       xdc_triangles([1 0 0 0 1e-3 0 0 0 1e-3 0 1], [0 0 0], f), ...
       xdc_triangles_old([0 0 0 1e-3 0 0 0 1e-3 0], 1, [0 0 0], 1)];
  Th = T(1);
  xdc_impulse(Th, pulse);
  xdc_excitation(Th, pulse(1:10));
  xdc_focus(Th, [0; 1e-6], [0 0 0.02; 0 0 0.04]);
  xdc_times_focus(Th, 0, zeros(1, 4));
  xdc_dynamic_focus(Th, 0, 0.1, 0);
  xdc_center_focus(Th, [0 1e-3 0]);
  xdc_quantization(Th, 1e-9);
  xdc_baffle(Th, 1);
  xdc_apodization(Th, [0; 1e-6], [ones(1, 4); 0.5 * ones(1, 4)]);
  ele_apodization(Th, [1; 2], [0.5 0.7; 0.2 0.1]);
  ele_delay(Th, [1; 2], [1e-8 2e-8; 0 1e-8]);
  ele_waveform(Th, [1; 3], [1 -1 0.5; 0.5 1 -1]);
  evalc('xdc_show(Th, ''all'')');
  for kind = {'rect', 'tri', 'focus', 'apo'}
    xdc_get(Th, kind{1});
  end
  xdc_convert(T(3));
  xdc_line_convert(T(4));
  set_option('use_att', 1);
  set_option('freq_att', 5e-5);
  set_option('att_f0', 3e6);
  for t = T
    calc_hp(t, pts);
  end
  set_option('use_att', 0);
  calc_h(Th, pts);
  calc_hhp(Th, T(2), pts);
  calc_scat(Th, Th, pts, [1; 0.5]);
  calc_scat_multi(Th, T(2), pts, [1; 0.5]);
  calc_scat_all(Th, Th, pts, [1; 0.5], 2);
  % Refusals unwind through the module like any error.
  error_of(@() xdc_focus(Th, NaN, f));
  error_of(@() calc_h(Th, 'abc'));
  error_of(@() xdc_excitation(Th, zeros(1, 3e8)));
  set_sampling(50e6);
  ekvara_debug(0);
  xdc_free(T(5));
  ekvara_end();
end
