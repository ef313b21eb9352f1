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
%   Draws with an invisible figure (headless_figure) and print. Where no
%   graphics work, the image is framed with pixel-drawn axes (pixel_axes) and
%   written with imwrite, and the axis ranges are printed as well.
%
%   Example: write_picture('bmode.png', img, x*1e3, z*1e3, 'B-mode', [-50 0]);
  if isempty(fileparts(file))
    file = fullfile(pwd, file);
  end
  fig = headless_figure();
  if ~isempty(fig)
    imagesc(x_mm, z_mm, img, limits);
    colormap(gray(256));
    axis image;
    xlabel('x [mm]');
    ylabel('z [mm]');
    title(title_text);
    colorbar;
    if ~isempty(save_plot(fig, file))
      return;
    end
  end
  % No graphics: scale to 256 grey levels and write the pixels themselves,
  % resampled so that a millimetre is as long in x as in z.
  scaled = (img - limits(1)) / (limits(2) - limits(1));
  scaled = min(max(scaled, 0), 1);
  rows = max(size(img, 1), 2);
  cols = max(2, round(rows * abs(x_mm(end) - x_mm(1)) / max(abs(z_mm(end) - z_mm(1)), eps)));
  ri = round(linspace(1, size(img, 1), rows));
  ci = round(linspace(1, size(img, 2), cols));
  imwrite(pixel_axes(uint8(255 * scaled(ri, ci)), x_mm, z_mm), file);
  fprintf('(no graphics available: %s drawn without a toolkit; x from %.1f to %.1f mm, z from %.1f to %.1f mm)\n', ...
          file, x_mm(1), x_mm(end), z_mm(1), z_mm(end));
end
