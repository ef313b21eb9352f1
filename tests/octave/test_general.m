% The general commands as a user meets them in octave-cli: the initialisation guard, the
% banner and the logo, quiet mode, rounding of codes, options by name and the end of a
% session, with printed text and error texts compared byte for byte.
function test_general()
  error_of(@() Mat_ekvara(5002));  % an earlier script in this Octave may have left it running

  % Before initialisation only 5001 is accepted.
  guard = 'Error: You must call ekvara_init as the first procedure to initialize ekvara';
  for code = {5002, 5010, 5050, 4001, 5003, 0, NaN, 1e300}
    expect_call(guard, '', code{1}, 1);
  end
  expect_call('Internal Error 1: Mat_ekvara must be called with at least one argument', '');

  % Modes of 5001: banner, logo then banner, quiet; halves round upwards.
  logo = evalc('ekvara_logo');
  assert(numel(logo) > 0);
  cases = {0, banner(); 1, [logo banner()]; 0.5, [logo banner()]; -0.5, banner(); -1, ''};
  for k = 1:rows(cases)
    expect_call('', cases{k, 2}, 5001, cases{k, 1});
    expect_call('Ekvara error: Ekvara already initialized. Call ekvara_end before reinitializing.', '', ...
                5001, cases{k, 1});
    expect_call('', '', 5002);
  end
  expect_call('Internal Error 5: Too few parameters to initialize program', '', 5001);
  expect_call('Error: Option value out of range', '', 5001, NaN);

  % Codes are rounded half up; illegal codes name their module.
  expect_call('', '', 5001.4, -1);
  expect_call('', '', 5001.5);  % 5002
  expect_call('', '', 5000.5, -1);
  illegal = {4004, 'Internal Error 4: Illegal function_code found in Mat_ekvara, module Field calculation.';
             1064, 'Internal Error 4: Illegal function_code found in Mat_ekvara, module Transducer commands.';
             5003, 'Internal Error 4: Illegal function_code found in Mat_ekvara, module General commands.';
             2001, 'Internal Error 3: Illegal main_code found in Mat_ekvara.';
             0, 'Internal Error 3: Illegal main_code found in Mat_ekvara.';
             Inf, 'Internal Error 3: Illegal main_code found in Mat_ekvara.'};
  for k = 1:rows(illegal)
    expect_call(illegal{k, 2}, '', illegal{k, 1});
  end
  expect_call('Internal Error 1: Mat_ekvara must be called with at least one argument', '');

  % Option names: any case, whole name only; quiet mode keeps the fs warning back.
  expect_call('', '', 5050, 'Show_Times', 3);
  expect_call('Error: Option not found in program', sprintf('Trying to set option: use_att  \n'), ...
              5050, 'use_att ', 1);
  expect_call('Error: Option not found in program', sprintf('Trying to set option:  \n'), 5050, {1}, 1);
  expect_call('', '', 5020, 2e6);
  expect_call('', '', 5050, 'FS', 3e6);
  expect_call('', '', 5002);

  % Loud mode: the warnings, and the debug text before the argument count check.
  warning_text = sprintf('Warning:  Remember to set all pulses in apertures for the new sampling frequency\n');
  evalc('ekvara_init(0)');
  expect_call('', warning_text, 5020, 2e6);
  expect_call('', warning_text, 5050, 'fs', 3e6);
  expect_call('', '', 5010, 1);
  expect_call('Internal Error 5: Too few parameters to set sampling frequency', ...
              sprintf('Ekvara debug message: Setting sampling frequency \n'), 5020);
  expect_call('', sprintf('Ekvara debug message: Setting debug flag \n'), 5010, 0);
  expect_call('', '', 5002);

  % The m-files, and arguments of other numeric classes.
  assert(evalc('ekvara_init(-1)'), '');
  assert(evalc('ekvara_debug(1); ekvara_debug(0)'), sprintf('Ekvara debug message: Setting debug flag \n'));
  assert(evalc('set_sampling(40e6); set_option(''c'', 1480)'), '');
  ekvara_end();
  expect_call('', '', int32(5001), int8(-1));
  expect_call('', '', single(5010), true);
  expect_call('', sprintf('Ekvara debug message: Setting debug flag \n'), uint16(5010), int64(0));
  expect_call('Error: set_sampling: fs must be a real number or matrix, not complex double', '', 5020, 1e6 + 2i);
  expect_call('', '', 5002);
  assert(evalc('ekvara_init()'), banner());
  ekvara_end();

  % Logo scripts that call the module themselves or fail: the outer call still prints its
  % banner and initialises.
  logos = {'try, Mat_ekvara(5050, ''c'', 1); catch, end\n  disp(''logo'');', sprintf('logo\n');
           'disp(''half a logo''); error(''the logo broke'');', sprintf('half a logo\n')};
  for k = 1:rows(logos)
    dir = tempname();
    mkdir(dir);
    fid = fopen(fullfile(dir, 'ekvara_logo.m'), 'w');
    fprintf(fid, ['function ekvara_logo()\n  ' logos{k, 1} '\nend\n']);
    fclose(fid);
    addpath(dir);
    rehash();
    expect_call('', [logos{k, 2} banner()], 5001, 1);
    expect_call('', '', 5050, 'c', 1480);
    expect_call('', '', 5002);
    rmpath(dir);
    delete(fullfile(dir, 'ekvara_logo.m'));
    rmdir(dir);
  end
end

function text = banner()
  text = [ ...
    '      **************************************************************', "\n", ...
    '      *                                                            *', "\n", ...
    '      *                        E K V A R A                         *', "\n", ...
    '      *                                                            *', "\n", ...
    '      *              Simulator for ultrasound systems              *', "\n", ...
    '      *                                                            *', "\n", ...
    '      *                     Ekvara developers                      *', "\n", ...
    '      *                       Version 0.1.0                        *', "\n", ...
    '      *       Documentation: README.md of the Ekvara sources       *', "\n", ...
    '      *                                                            *', "\n", ...
    '      **************************************************************', "\n"];
end

% Calls Mat_ekvara with the given arguments and compares the error text ('' for success)
% and everything the call printed.
function expect_call(expected_error, expected_output, varargin)
  args = varargin;
  msg = '';
  out = evalc('try, Mat_ekvara(args{:}); catch e, msg = e.message; end');
  if isempty(expected_error)
    want = '';
  else
    want = ['Mat_ekvara: ' expected_error];
  end
  if !strcmp(msg, want)
    error('call %s: error "%s", expected "%s"', disp_args(args), msg, want);
  end
  if !strcmp(out, expected_output)
    error('call %s: printed "%s", expected "%s"', disp_args(args), out, expected_output);
  end
end

function s = disp_args(args)
  s = strtrim(evalc('disp(args)'));
end
