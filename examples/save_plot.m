function file = save_plot(fig, file)
% SAVE_PLOT  Print a figure to a PNG file and close it.
%
%   file = save_plot(fig, file)
%
%   fig   figure handle, as made by headless_figure
%   file  name of the PNG file; a bare name is taken in the current folder
%
%   file  the full name of the file written. The figure is closed in any case;
%         when printing fails, the error is raised again after closing it.
%
%   Example: fig = headless_figure(); plot(1:3); save_plot(fig, 'line.png');
  if isempty(fileparts(file))
    file = fullfile(pwd, file);
  end
  try
    print(fig, '-dpng', '-r100', file);
  catch err
    close(fig);
    rethrow(err);
  end
  close(fig);
  if exist(file, 'file') ~= 2
    error('printing the figure wrote no file %s', file);
  end
end
