function fig = headless_figure()
% HEADLESS_FIGURE  An invisible figure that can be printed to a file without a screen.
%
%   fig = headless_figure()
%
%   fig  handle of a new invisible figure; close it after print (save_plot does).
%        Raises an error when no graphics can be drawn here.
%
%   Octave draws such a figure through gnuplot when gnuplot is installed (its
%   interactive toolkits need a display); MATLAB draws invisible figures
%   anywhere.
%
%   Example: fig = headless_figure(); plot(1:3); save_plot(fig, 'a.png');
  if exist('OCTAVE_VERSION', 'builtin') == 0
    fig = figure('visible', 'off');
    return;
  end
  [status, ~] = system('command -v gnuplot >/dev/null 2>&1');
  if status == 0 && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
    old_warning = warning();
    % gnuplot warns that it is not the preferred interactive toolkit; for
    % drawing into files it is the one that needs no display.
    warning('off', 'Octave:gnuplot-graphics');
    try
      fig = figure('visible', 'off', '__graphics_toolkit__', 'gnuplot');
    catch err
      warning(old_warning);
      rethrow(err);
    end
    warning(old_warning);
  elseif ~isempty(getenv('DISPLAY'))
    fig = figure('visible', 'off');
  else
    error('no graphics toolkit can draw without a display here (gnuplot is not installed)');
  end
end
