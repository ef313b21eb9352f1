function canvas = pixel_axes(img, x_mm, z_mm)
% PIXEL_AXES  Frame a grey image with axes in millimetres drawn pixel by pixel.
%
%   canvas = pixel_axes(img, x_mm, z_mm)
%
%   img     uint8 grey image, rows along z, columns along x
%   x_mm    lateral positions of the first and last column [mm] (a vector; its
%           first and last values are used)
%   z_mm    depths of the first and last row [mm]
%
%   canvas  uint8 image: img on a white margin with a frame, tick marks and
%           tick labels in mm below (x) and to the left (z), and the axis names.
%
%   For machines without any graphics: the digits and the few letters needed
%   come from a small built-in bitmap font, so nothing but imwrite is needed.
%
%   Example: imwrite(pixel_axes(uint8(255*rand(200, 100)), [-10 10], [0 40]), 'a.png');
  scale = 2;                           % font pixels per glyph dot
  glyph_h = 5 * scale;
  left = 8 * 4 * scale;                % room for labels such as "-100"
  bottom = 2 * glyph_h + 4 * scale + 6;
  top = glyph_h + 8;
  right = 4 * 4 * scale;
  [rows, cols] = size(img);
  canvas = uint8(255 * ones(top + rows + bottom, left + cols + right));
  canvas(top + (1:rows), left + (1:cols)) = img;
  % The frame, one pixel outside the image.
  canvas([top, top + rows + 1], left:left + cols + 1) = 0;
  canvas(top:top + rows + 1, [left, left + cols + 1]) = 0;

  x0 = x_mm(1);  x1 = x_mm(end);
  z0 = z_mm(1);  z1 = z_mm(end);
  for v = nice_ticks(x0, x1)
    c = left + 1 + round((v - x0) / (x1 - x0) * (cols - 1));
    canvas(top + rows + 1 + (1:4), c) = 0;
    text = number_text(v);
    canvas = stamp(canvas, text, top + rows + 7, c - round(text_width(text, scale) / 2), scale);
  end
  for v = nice_ticks(z0, z1)
    r = top + 1 + round((v - z0) / (z1 - z0) * (rows - 1));
    canvas(r, left - (1:4)) = 0;
    text = number_text(v);
    canvas = stamp(canvas, text, r - round(glyph_h / 2), left - 6 - text_width(text, scale), scale);
  end
  canvas = stamp(canvas, 'x [mm]', top + rows + 9 + glyph_h, left + round(cols / 2) - 3 * 4 * scale, scale);
  canvas = stamp(canvas, 'z [mm]', 3, 2, scale);
end

% About five ticks at multiples of 1, 2 or 5 times a power of ten.
function ticks = nice_ticks(a, b)
  lo = min(a, b);  hi = max(a, b);
  raw = (hi - lo) / 5;
  if raw <= 0
    ticks = lo;
    return;
  end
  p = 10^floor(log10(raw));
  steps = [1 2 5 10] * p;
  step = steps(find(steps >= raw, 1));
  ticks = (ceil(lo / step) : floor(hi / step)) * step;
end

function t = number_text(v)
  if abs(v - round(v)) < 1e-9
    t = sprintf('%d', round(v));
  else
    t = sprintf('%.1f', v);
  end
end

function w = text_width(text, scale)
  w = 0;
  for ch = text
    w = w + (size(glyph(ch), 2) + 1) * scale;
  end
end

% Draws text in black with its top-left corner at (row, col); clipped to the canvas.
function canvas = stamp(canvas, text, row, col, scale)
  for ch = text
    dots = kron(glyph(ch), ones(scale));
    [h, w] = size(dots);
    rr = row + (0:h-1);
    cc = col + (0:w-1);
    keep_r = rr >= 1 & rr <= size(canvas, 1);
    keep_c = cc >= 1 & cc <= size(canvas, 2);
    block = canvas(rr(keep_r), cc(keep_c));
    block(dots(keep_r, keep_c) > 0) = 0;
    canvas(rr(keep_r), cc(keep_c)) = block;
    col = col + w + scale;
  end
end

% A 5-row bitmap of one character; unknown characters are blank.
function g = glyph(ch)
  switch ch
    case '0', s = {'###', '#.#', '#.#', '#.#', '###'};
    case '1', s = {'.#.', '##.', '.#.', '.#.', '###'};
    case '2', s = {'###', '..#', '###', '#..', '###'};
    case '3', s = {'###', '..#', '.##', '..#', '###'};
    case '4', s = {'#.#', '#.#', '###', '..#', '..#'};
    case '5', s = {'###', '#..', '###', '..#', '###'};
    case '6', s = {'###', '#..', '###', '#.#', '###'};
    case '7', s = {'###', '..#', '.#.', '.#.', '.#.'};
    case '8', s = {'###', '#.#', '###', '#.#', '###'};
    case '9', s = {'###', '#.#', '###', '..#', '###'};
    case '-', s = {'...', '...', '###', '...', '...'};
    case '.', s = {'.', '.', '.', '.', '#'};
    case 'x', s = {'#.#', '#.#', '.#.', '#.#', '#.#'};
    case 'z', s = {'###', '..#', '.#.', '#..', '###'};
    case 'm', s = {'.....', '####.', '#.#.#', '#.#.#', '#.#.#'};
    case '[', s = {'##', '#.', '#.', '#.', '##'};
    case ']', s = {'##', '.#', '.#', '.#', '##'};
    otherwise, s = {'..', '..', '..', '..', '..'};
  end
  g = double(cell2mat(s') == '#');
end
