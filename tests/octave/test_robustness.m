% Malformed and random arguments to every command code: each call must either succeed or
% raise an error with a text, Octave must stay alive, and the simulator must stay usable.
function test_robustness()
  error_of(@() Mat_ekvara(5002));
  rand('seed', 4711);

  codes = [1001 1002 1003 1004 1005 1010 1011 1012 1013 1014 1020 1021 1022 1023 1030 1031 ...
           1040 1050 1051 1060 1061 1062 1063 1065 1066 1070 1080 1081 1082 1100 1101 ...
           4001 4002 4003 4004 4005 4006 4007 5001 5002 5003 5010 5020 5050 0 2001 -1 NaN];
  calls = 0;
  failures = 0;
  for code = codes
    Th = start_session();
    values = argument_pool(Th);
    for trial = 1:30
      n = randi([0 6]);
      args = cell(1, n);
      for k = 1:n
        args{k} = values{randi(numel(values))};
      end
      [ok, msg] = try_call(2 * (rand() < 0.5), code, args{:});
      calls = calls + 1;
      if !ok
        failures = failures + 1;
        assert(ischar(msg) && !isempty(msg), 'code %g: an error without a text', code);
      end
    end
    % Whatever happened, the module still answers.
    [ok, msg] = try_call(0, 5010, 0);
    assert(ok || strcmp(msg, ...
      'Mat_ekvara: Error: You must call ekvara_init as the first procedure to initialize ekvara'), msg);
  end
  assert(calls > failures);  % some calls must have got through

  % Result slots: both results when asked for, the first alone otherwise.
  Th = start_session();
  try
    [h, t] = Mat_ekvara(4001, Th, [0 0 0.04]);
    have_calc = true;
  catch
    have_calc = false;
  end
  if have_calc
    assert(isreal(h) && columns(h) == 1 && isscalar(t));
    assert(isequal(Mat_ekvara(4001, Th, [0 0 0.04]), h));
  end

  % Afterwards the init/end round trip still works.
  error_of(@() Mat_ekvara(5002));
  assert(evalc('Mat_ekvara(5001, -1)'), '');
  Mat_ekvara(5050, 'c', 1480);
  Mat_ekvara(5002);
  [ok, msg] = try_call(0, 5002);
  assert(!ok && strcmp(msg, ...
    'Mat_ekvara: Error: You must call ekvara_init as the first procedure to initialize ekvara'), msg);
end

% A quiet session with one rectangle aperture when the constructor is there, else none.
function Th = start_session()
  error_of(@() Mat_ekvara(5002));
  Mat_ekvara(5001, -1);
  Th = 0;
  rect = [1, -0.5e-3 -1e-3 0, -0.5e-3 1e-3 0, 0.5e-3 1e-3 0, 0.5e-3 -1e-3 0, 1, 1e-3, 2e-3, 0 0 0];
  try
    Th = Mat_ekvara(1021, rect, [0 0 0], [0 0 0.04]);
  catch
  end
end

% Arguments of every kind: absurd numbers, empty arrays, containers, text, other classes,
% and a few sensible values so that some calls get past their checks.
function values = argument_pool(Th)
  values = {NaN, Inf, -Inf, 1e300, -1e300, 2^31, -2^31 - 1, [], zeros(0, 3), zeros(3, 0), ...
            {}, {1, 2}, struct('a', 1), 'text', '', 'c', 'fs', 'debug', @sin, ...
            int32([1 2 3]), single(2.5), true, [true false], 1 + 2i, uint8(7), int64(-5), ...
            -1, 0, 0.5, 1, 2, 3, Th, Th + 0.4, Th + 1, [NaN NaN NaN], ones(3, 3) * 1e300, ...
            [0 0 0.04], [0 0 0.04; 0.001 0 0.03], [0 1e-6], rand(1, 8), rand(5, 19), ...
            rand(3, 4), sparse([0 0 0.04]), 1:4};
end

% Calls Mat_ekvara with nout results; returns whether it succeeded and the error text.
function [ok, msg] = try_call(nout, varargin)
  ok = true;
  msg = '';
  try
    if nout == 2
      evalc('[a, b] = Mat_ekvara(varargin{:});');
    else
      evalc('Mat_ekvara(varargin{:});');
    end
  catch e
    ok = false;
    msg = e.message;
  end
end
