% Bad values are refused where they enter, through the m-files as a user calls them: each row
% is a call, the argument it spoils, and the exact text. Every refusal leaves the apertures as
% they were (their elements, time lines and the field they compute) and the module usable.
function test_refusals()
  error_of(@() ekvara_end());
  ekvara_init(-1);
  Th = xdc_linear_array(8, 2e-4, 5e-3, 5e-5, 1, 2, [0 0 0.04]);
  Tr = xdc_linear_array(4, 3e-4, 5e-3, 5e-5, 1, 1, [0 0 0.03]);
  xdc_impulse(Th, sin(2 * pi * (0:19) / 10));
  pts = [0 0 0.03; 0.002 0 0.04];
  before = state_of(Th, Tr, pts);

  f = [0 0 0.04];
  finite = @(cmd, arg) sprintf('Mat_ekvara: Error: %s: %s must be finite (no NaN or Inf)', cmd, arg);
  kind = @(cmd, arg, cls) sprintf('Mat_ekvara: Error: %s: %s must be a real number or matrix, not %s', cmd, arg, cls);
  cases = {
    % signals, weights, times, delays
    @() xdc_impulse(Th, [0 NaN 1]),                      finite('xdc_impulse', 'pulse');
    @() xdc_excitation(Th, [1 Inf]),                     finite('xdc_excitation', 'pulse');
    @() ele_waveform(Th, [1; 2], [1 0; 0 NaN]),          finite('ele_waveform', 'samples');
    @() xdc_apodization(Th, 0, [ones(1, 7) NaN]),        finite('xdc_apodization', 'values');
    @() xdc_apodization(Th, NaN, ones(1, 8)),            finite('xdc_apodization', 'times');
    @() ele_apodization(Th, 1, [1 -Inf]),                finite('ele_apodization', 'values');
    @() ele_delay(Th, [1; 2], [1e-7 1e-7; NaN 0]),       finite('ele_delay', 'delays');
    @() xdc_times_focus(Th, 0, [zeros(1, 7) Inf]),       finite('xdc_times_focus', 'delays');
    @() xdc_times_focus(Th, -Inf, zeros(1, 8)),          finite('xdc_times_focus', 'times');
    % points, angles, steps, amplitudes
    @() xdc_focus(Th, 0, [0 NaN 0.03]),                  finite('xdc_focus', 'points');
    @() xdc_focus(Th, Inf, [0 0 0.03]),                  finite('xdc_focus', 'times');
    @() xdc_center_focus(Th, [0 0 Inf]),                 finite('xdc_center_focus', 'point');
    @() xdc_dynamic_focus(Th, 0, NaN, 0),                finite('xdc_dynamic_focus', 'dir_zx');
    @() xdc_dynamic_focus(Th, 0, 0, -Inf),               finite('xdc_dynamic_focus', 'dir_zy');
    @() xdc_quantization(Th, NaN),                       finite('xdc_quantization', 'step');
    @() calc_scat(Th, Tr, pts, [1; NaN]),                finite('calc_scat', 'amplitudes');
    @() calc_scat_multi(Th, Tr, pts, [Inf; 1]),          finite('calc_scat_multi', 'amplitudes');
    @() calc_scat_all(Th, Tr, pts, [1; NaN], 1),         finite('calc_scat_all', 'amplitudes');
    % constructor geometry and focus points
    @() xdc_linear_array(8, NaN, 5e-3, 0, 1, 1, f),      finite('xdc_linear_array', 'width');
    @() xdc_linear_array(8, 2e-4, 5e-3, 0, 1, 1, [0 0 NaN]), finite('xdc_linear_array', 'focus');
    @() xdc_focused_array(8, 2e-4, 5e-3, 0, Inf, 1, 1, f), finite('xdc_focused_array', 'Rfocus');
    @() xdc_convex_array(8, 2e-4, 5e-3, 0, NaN, 1, 1, f), finite('xdc_convex_array', 'Rconvex');
    @() xdc_convex_focused_array(8, 2e-4, 5e-3, NaN, 0.05, 0.03, 1, 1, f), finite('xdc_convex_focused_array', 'kerf');
    @() xdc_linear_multirow(4, 2e-4, 2, [1e-3 NaN], 0, 0, 1, 1, f), finite('xdc_linear_multirow', 'heights');
    @() xdc_focused_multirow(4, 2e-4, 2, [1e-3 1e-3], Inf, 0, 0.03, 1, 1, f), finite('xdc_focused_multirow', 'kerf_x');
    @() xdc_convex_focused_multirow(4, 2e-4, 2, [1e-3 1e-3], 0, 0, 0.05, NaN, 1, 1, f), finite('xdc_convex_focused_multirow', 'Rfocus');
    @() xdc_2d_array(2, 2, 1e-3, NaN, 0, 0, ones(2), 1, 1, f), finite('xdc_2d_array', 'height');
    @() xdc_piston(NaN, 1e-3),                           finite('xdc_piston', 'radius');
    @() xdc_concave(5e-3, Inf, 1e-3),                    finite('xdc_concave', 'focal_radius');
    @() xdc_rectangles([1 zeros(1, 12) 1 1e-3 1e-3 0 0 0], [0 NaN 0], f), finite('xdc_rectangles', 'center');
    % text, complex, sparse, cell and struct where a number is expected
    @() xdc_linear_array(16, 'abc', 5e-3, 0, 1, 1, f),   kind('xdc_linear_array', 'width', 'char');
    @() xdc_linear_array(16, 2e-4, 5e-3, 0, 1, 1, [0 0 0.04i]), kind('xdc_linear_array', 'focus', 'complex double');
    @() calc_h(Th, [0 0 0.03] + 1i),                     kind('calc_h', 'points', 'complex double');
    @() calc_hp(Th, sparse([0 0 0.03])),                 kind('calc_hp', 'points', 'sparse double');
    @() xdc_focus(Th, {0}, [0 0 0.03]),                  kind('xdc_focus', 'times', 'cell');
    @() xdc_impulse(Th, struct('a', 1)),                 kind('xdc_impulse', 'pulse', 'struct');
    @() xdc_quantization(Th, '1'),                       kind('xdc_quantization', 'step', 'char');
    @() set_option('c', 'fast'),                         kind('set_option', 'value', 'char');
    @() xdc_free('0'),                                   kind('xdc_free', 'Th', 'char');
    % option names compared whole; unknown xdc_get kinds; ranges named
    @() set_option(['c' char(0) 'x'], 1600),              'Mat_ekvara: Error: Option not found in program';
    @() Mat_ekvara(1101, Th, 3),                         'Mat_ekvara: Error: xdc_get: info must be 1 (rectangles), 2 (triangles), 4 (focus) or 5 (apodization)';
    @() Mat_ekvara(1101, Th, NaN),                       'Mat_ekvara: Error: xdc_get: info must be 1 (rectangles), 2 (triangles), 4 (focus) or 5 (apodization)';
    @() Mat_ekvara(1101, Th, -1),                        'Mat_ekvara: Error: xdc_get: info must be 1 (rectangles), 2 (triangles), 4 (focus) or 5 (apodization)';
    @() xdc_baffle(Th, NaN),                             'Mat_ekvara: Error: Argument out of range: xdc_baffle: soft must be an integer from -2147483648 to 2147483647';
    @() calc_scat_all(Th, Tr, pts, [1; 1], 1e12),        'Mat_ekvara: Error: Argument out of range: calc_scat_all: dec_factor must be an integer from -2147483648 to 2147483647';
    @() xdc_convex_array(2, 11e-3, 1e-3, 0, 10e-3, 1, 1, f), ['Mat_ekvara: Error: Transducer geometry is undefined for these parameters: ' ...
        'the element corners of xdc_convex_array are not finite; a radius must not be below the half width or height it bends, ' ...
        'and every coordinate must stay within +-1.8e308 m'];
  };
  for k = 1:size(cases, 1)
    assert(error_of(cases{k, 1}), cases{k, 2});
    assert(isequal(state_of(Th, Tr, pts), before), 'row %d changed the apertures', k);
  end
  % Logical and integer classes are numbers.
  Ti = xdc_linear_array(int32(8), single(2e-4), 5e-3, 5e-5, true, uint8(2), int16([0 0 0]));
  assert(isequal(xdc_get(Ti, 'rect')(3:4, 1), [double(single(2e-4)); 2.5e-3]));
  xdc_free(Ti);
  % The option values and the sampling frequency stay as they are given.
  set_option('att', NaN);
  set_sampling(Inf);
  ekvara_end();
end

% What a refusal must not change: every element, both time lines and the fields computed.
function s = state_of(Th, Tr, pts)
  s = {xdc_get(Th, 'rect'), xdc_get(Th, 'focus'), xdc_get(Th, 'apo'), xdc_get(Tr, 'rect'), ...
       calc_hp(Th, pts), calc_scat(Th, Tr, pts, [1; 0.5])};
end
