function [x, z] = peak_near(img, px, pz, target, half_width)
% PEAK_NEAR  Position of the brightest pixel of an image near a point.
%
%   [x, z] = peak_near(img, px, pz, target, half_width)
%
%   img         image, any units where brighter is larger (e.g. dB)
%   px, pz      x and z of every pixel [m], the size of img (as meshgrid makes them)
%   target      [x z] or [x y z] of the point [m]; y is ignored
%   half_width  half the side of the square searched around it [m]
%
%   x, z        position of the brightest pixel in that square [m].
%
%   Example: [x, z] = peak_near(img, px, pz, [0 0 0.02], 1e-3);
  tz = target(end);
  near = find(abs(px - target(1)) <= half_width & abs(pz - tz) <= half_width);
  [~, k] = max(img(near));
  x = px(near(k));
  z = pz(near(k));
end
