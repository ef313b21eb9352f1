function file = write_picture(file, img, x_mm, z_mm, title_text, limits)
% WRITE_PICTURE  Write an image with axes in millimetres to a PNG file.
%
%   file = write_picture(file, img, x_mm, z_mm, title_text, limits)
%
%   file        name of the PNG file to write
%   img         image matrix, rows along z (depth), columns along x
%   x_mm        lateral positions of the columns [mm]
%   z_mm        depths of the rows [mm]
%   title_text  title above the picture
%   limits      [low high] of the grey scale, e.g. [-50 0] for a 50 dB image
%
%   file        the full name of the file written.
%
%   Draws with an invisible figure and print where Octave or MATLAB can draw
%   without a screen (in Octave through gnuplot). Where no graphics work, the
%   image itself is written with imwrite, without axes, and the axis ranges are
%   printed instead.
%
%   Example: write_picture('bmode.png', img, x*1e3, z*1e3, 'B-mode', [-50 0]);
  if isempty(fileparts(file))
    file = fullfile(pwd, file);
  end
  if draw_with_axes(file, img, x_mm, z_mm, title_text, limits)
    return;
  end
  % No graphics: scale to 256 grey levels and write the pixels themselves,
  % resampled so that a millimetre is as long in x as in z.
  scaled = (img - limits(1)) / (limits(2) - limits(1));
  scaled = min(max(scaled, 0), 1);
  [rows, cols] = aspect_correct_size(size(img), x_mm, z_mm);
  ri = round(linspace(1, size(img, 1), rows));
  ci = round(linspace(1, size(img, 2), cols));
  imwrite(uint8(255 * scaled(ri, ci)), file);
  fprintf('(no graphics available: %s has no axes; x from %.1f to %.1f mm, z from %.1f to %.1f mm)\n', ...
                    file, x_mm(1), x_mm(end), z_mm(1), z_mm(end));
end

function ok = draw_with_axes(file, img, x_mm, z_mm, title_text, limits)
  ok = false;
  is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  fig = [];
  old_warning = warning();
  try
    if is_octave
      % gnuplot draws into a file without any display; it warns that it is
      % not the preferred interactive toolkit, which does not matter here.
      warning('off', 'Octave:gnuplot-graphics');
      if any(strcmp(available_graphics_toolkits(), 'gnuplot')) && have_gnuplot()
        fig = figure('visible', 'off', '__graphics_toolkit__', 'gnuplot');
      elseif ~isempty(getenv('DISPLAY'))
        fig = figure('visible', 'off');
      else
        warning(old_warning);
        return;
      end
    else
      fig = figure('visible', 'off');
    end
    imagesc(x_mm, z_mm, img, limits);
    colormap(gray(256));
    axis image;
    xlabel('x [mm]');
    ylabel('z [mm]');
    title(title_text);
    colorbar;
    print(fig, '-dpng', '-r100', file);
    close(fig);
    ok = exist(file, 'file') == 2;
  catch
    if ~isempty(fig) && ishandle(fig)
      close(fig);
    end
    ok = false;
  end
  warning(old_warning);
end

function yes = have_gnuplot()
  [status, ~] = system('command -v gnuplot >/dev/null 2>&1');
  yes = status == 0;
end

function [rows, cols] = aspect_correct_size(sz, x_mm, z_mm)
  width = abs(x_mm(end) - x_mm(1));
  depth = abs(z_mm(end) - z_mm(1));
  rows = max(sz(1), 2);
  cols = max(2, round(rows * width / max(depth, eps)));
end
