% Every example script runs, at reduced size, the way a user runs it: with the module and
% the m-files on the path, through run(). Every picture must be drawn by Octave itself; the
% demo must write both of its pictures and say where they are; every example must end its
% simulator session.
function test_examples()
  here = fileparts(mfilename('fullpath'));
  exdir = fullfile(fileparts(fileparts(here)), 'examples');
  out_dir = tempname();
  mkdir(out_dir);
  confirm_recursive_rmdir(false);
  cleanup = onCleanup(@() rmdir(out_dir, 's'));

  scripts = example_scripts(exdir);
  assert(any(strcmp(scripts, 'demo')), 'examples/demo.m is missing');
  for k = 1:numel(scripts)
    printed = run_example(fullfile(exdir, [scripts{k} '.m']), out_dir);
    % With the packages of scripts/ensure_packages.sh, Octave draws every picture itself.
    assert(isempty(strfind(printed, 'could not draw')), 'example %s could not draw a picture:\n%s', ...
           scripts{k}, printed);
    % A session left open would refuse the next ekvara_init of the user.
    assert(~end_if_open(), 'example %s leaves the simulator initialised', scripts{k});
    if strcmp(scripts{k}, 'demo')
      for picture = {'ekvara_demo_field.png', 'ekvara_demo_bmode.png'}
        file = fullfile(out_dir, picture{1});
        info = dir(file);
        assert(~isempty(info) && info.bytes > 0, 'the demo did not write %s', file);
        assert(~isempty(strfind(printed, file)), 'the demo does not say where %s is', picture{1});
      end
    end
  end
  check_picture_without_graphics(exdir, out_dir);
  check_readme_example(fullfile(fileparts(exdir), 'README.md'), out_dir);
end

% The first simulation README.md shows runs as printed, drawing into an invisible figure.
function check_readme_example(readme, out_dir)
  blocks = regexp(fileread(readme), '```matlab\n(.*?)```', 'tokens');
  code = '';
  for k = 1:numel(blocks)
    if ~isempty(strfind(blocks{k}{1}, 'ekvara_init'))
      code = blocks{k}{1};
      break;
    end
  end
  assert(~isempty(code), 'README.md shows no simulation to try');
  script = fullfile(out_dir, 'readme_example.m');
  fid = fopen(script, 'w');
  fputs(fid, code);
  fclose(fid);
  fig = headless_figure_or_none(fileparts(readme));
  try
    evalc('run(script)');
  catch err
    end_if_open();
    close_if_figure(fig);
    error('the example of README.md fails: %s', err.message);
  end
  close_if_figure(fig);
  assert(~end_if_open(), 'the example of README.md leaves the simulator initialised');
end

function fig = headless_figure_or_none(top)
  old_dir = pwd;
  cd(fullfile(top, 'examples'));
  try
    fig = headless_figure();
  catch
    fig = figure('visible', 'off');
  end
  cd(old_dir);
end

function close_if_figure(fig)
  if ~isempty(fig) && ishandle(fig)
    close(fig);
  end
end

% With no gnuplot and no display nothing can be drawn: an image is then written as it is,
% one pixel per sample, with its axis ranges printed, and an example with line plots still
% runs to its end.
function check_picture_without_graphics(exdir, out_dir)
  old_path = getenv('PATH');
  old_display = getenv('DISPLAY');
  old_dir = pwd;
  restore = onCleanup(@() restore_environment(old_path, old_display, old_dir));
  setenv('PATH', fullfile(out_dir, 'no-such-dir'));
  setenv('DISPLAY', '');
  cd(exdir);
  img = repmat(linspace(-50, 0, 40), 60, 1);
  file = fullfile(out_dir, 'no_graphics.png');
  printed = evalc('write_picture(file, img, [-10 10], [20 50], ''plain'', [-50 0])');
  assert(~isempty(strfind(printed, 'could not draw')), 'a toolkit was used although none can draw here');
  assert(~isempty(strfind(printed, 'x from -10.0 to 10.0 mm over 40 columns, z from 20.0 to 50.0 mm over 60 rows')), ...
         'the axis ranges of the image written without graphics are not printed: %s', printed);
  drawn = imread(file);
  assert(isequal(size(drawn), size(img)), 'the image written without graphics is not the image itself');
  assert(drawn(1, 1) == 0 && drawn(1, end) == 255, 'the grey scale of the image written without graphics is wrong');

  printed = run_example(fullfile(exdir, 'pulse_echo_field.m'), out_dir);
  assert(~isempty(strfind(printed, 'could not draw')) && ~isempty(strfind(printed, 'x from -3.0 to 3.0 mm')), ...
         'an example with line plots does not report its picture without graphics: %s', printed);
  assert(~end_if_open(), 'the example without graphics leaves the simulator initialised');
end

function restore_environment(path_value, display_value, dir_name)
  setenv('PATH', path_value);
  setenv('DISPLAY', display_value);
  cd(dir_name);
end

% The examples are the scripts in examples/; the function files there are their helpers.
function names = example_scripts(exdir)
  files = dir(fullfile(exdir, '*.m'));
  names = {};
  for k = 1:numel(files)
    lines = strtrim(strsplit(fileread(fullfile(exdir, files(k).name)), "\n"));
    code = lines(~cellfun(@isempty, lines) & ~strncmp(lines, '%', 1));
    if isempty(code) || ~strncmp(code{1}, 'function', 8)
      names{end+1} = files(k).name(1:end-2);
    end
  end
end

function printed = run_example(file, out_dir)
  ekvara_example_small = true;
  ekvara_output_dir = out_dir;
  fprintf('--- %s\n', file);
  try
    printed = evalc('run(file)');
  catch err
    try
      ekvara_end;
    catch
    end
    error('example %s failed: %s', file, err.message);
  end
  fprintf('%s', printed);
end

% Ends a session an example left open; true if there was one.
function was_open = end_if_open()
  try
    Mat_ekvara(5002);
    was_open = true;
  catch
    was_open = false;
  end
end
