function out_dir = example_paths(out_dir)
% EXAMPLE_PATHS  Put Ekvara on the path and make the folder for pictures.
%
%   out_dir = example_paths(out_dir)
%
%   out_dir  folder for the pictures of an example; empty for the default,
%            the folder "output" beside the examples (made when missing).
%
%   Adds mex/m (the m-files) and build (the module Mat_ekvara) of this clone
%   to the path when they are not found there already, so that an example runs
%   straight after building.
%
%   Example: out_dir = example_paths('');
  here = fileparts(mfilename('fullpath'));
  top = fileparts(here);
  if exist('xdc_linear_array', 'file') ~= 2
    addpath(fullfile(top, 'mex', 'm'));
  end
  if exist('Mat_ekvara', 'file') ~= 3
    addpath(fullfile(top, 'build'));
  end
  if isempty(out_dir)
    out_dir = fullfile(here, 'output');
  end
  if exist(out_dir, 'dir') ~= 7
    mkdir(out_dir);
  end
end
