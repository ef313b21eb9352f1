% Every function a user calls explains itself: help NAME prints a text whose first line
% names the function and says what it does, with an example, and help ekvara lists every
% function that exists (and none that does not).
function test_help()
  here = fileparts(mfilename('fullpath'));
  mdir = fullfile(fileparts(fileparts(here)), 'mex', 'm');
  files = dir(fullfile(mdir, '*.m'));
  assert(numel(files) > 0, 'no m-files found in %s', mdir);
  names = cellfun(@(f) f(1:end-2), {files.name}, 'UniformOutput', false);

  for k = 1:numel(names)
    name = names{k};
    printed = evalc(sprintf('help %s', name));
    text = help(name);
    assert(~isempty(strtrim(printed)), 'help %s prints nothing', name);
    lines = strsplit(text, "\n");
    first = strtrim(lines{find(~cellfun(@(l) isempty(strtrim(l)), lines), 1)});
    % "NAME  what it does": the name in capitals, then the purpose in words.
    assert(~isempty(regexp(first, ['^' upper(name) '\s+[A-Za-z]\w*\s+\w'], 'once')), ...
           'help %s does not start with its name and purpose: "%s"', name, first);
    assert(~isempty(strfind(text, 'Example')), 'help %s has no example', name);
  end

  % The index of help ekvara: every "name - purpose" line names an existing function,
  % and every function but the index itself is listed.
  index = help('ekvara');
  listed = regexp(index, '(?m)^\s+(\w+)\s+- ', 'tokens');
  listed = cellfun(@(t) t{1}, listed, 'UniformOutput', false);
  missing_files = setdiff(listed, names);
  assert(isempty(missing_files), 'help ekvara lists functions that do not exist: %s', ...
         strjoin(missing_files, ', '));
  unlisted = setdiff(setdiff(names, {'ekvara'}), listed);
  assert(isempty(unlisted), 'help ekvara does not list: %s', strjoin(unlisted, ', '));
end
