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
%   Draws with an invisible figure (headless_figure): grey scale, equal
%   millimetres in x and z, axis labels, title and colour bar. When drawing
%   fails for any reason, the image itself is written with imwrite (one pixel
%   per sample, limits(1) black, limits(2) white) and the axis ranges are
%   printed instead.
%
%   Example: write_picture('bmode.png', img, x*1e3, z*1e3, 'B-mode', [-50 0]);
  if isempty(fileparts(file))
    file = fullfile(pwd, file);
  end
  fig = [];
  try
    fig = headless_figure();
    % A square page of 700 x 700 pixels: room for a tall depth image beside its colour bar.
    set(fig, 'paperunits', 'inches', 'paperposition', [0 0 7 7]);
    imagesc(x_mm, z_mm, img, limits);
    colormap(gray(256));
    axis image;
    xlabel('x [mm]');
    ylabel('z [mm]');
    title(title_text);
    colorbar;
    save_plot(fig, file);
  catch err
    scaled = (img - limits(1)) / (limits(2) - limits(1));
    imwrite(uint8(255 * min(max(scaled, 0), 1)), file);
    drawing_failed(fig, err, file, sprintf(['the image alone is written: ' ...
        'x from %.1f to %.1f mm over %d columns, z from %.1f to %.1f mm over %d rows, ' ...
        'black %g to white %g'], x_mm(1), x_mm(end), size(img, 2), z_mm(1), z_mm(end), ...
        size(img, 1), limits(1), limits(2)));
  end
end
