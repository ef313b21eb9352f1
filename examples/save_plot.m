function file = save_plot(fig, file)
% SAVE_PLOT  Print a figure to a PNG file and close it.
%
%   file = save_plot(fig, file)
%
%   fig   figure handle, as made by headless_figure
%   file  name of the PNG file; a bare name is taken in the current folder
%
%   file  the full name of the file written, or '' when printing failed
%         (the figure is closed in either case).
%
%   Example: fig = headless_figure(); plot(1:3); save_plot(fig, 'line.png');
  if isempty(fileparts(file))
    file = fullfile(pwd, file);
  end
  try
    print(fig, '-dpng', '-r100', file);
  catch
    file = '';
  end
  close(fig);
  if ~isempty(file) && exist(file, 'file') ~= 2
    file = '';
  end
end
