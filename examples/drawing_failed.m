function drawing_failed(fig, err, file, ranges)
% DRAWING_FAILED  Close a figure that could not be drawn and say what it would have shown.
%
%   drawing_failed(fig, err, file, ranges)
%
%   fig     the figure being drawn, or [] (closed here when it is still open)
%   err     the error that stopped the drawing
%   file    the picture that was meant to be written
%   ranges  text giving the axis ranges of the picture, e.g. 'x from -5 to 5 mm'
%
%   The examples call it from the catch of their drawing code, so that a
%   plotting problem never ends a simulation: the results are printed anyway.
%
%   Example: try, fig = headless_figure(); plot(1:3); save_plot(fig, 'a.png');
%            catch err, drawing_failed(fig, err, 'a.png', 'x from 1 to 3'); end
  if ~isempty(fig) && ishandle(fig)
    close(fig);
  end
  fprintf('(could not draw %s: %s; %s)\n', file, err.message, ranges);
end
