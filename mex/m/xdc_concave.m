% XDC_CONCAVE  Spherically curved (focused) round transducer of a single element.
%
%   Th = xdc_concave(radius, focal_radius, ele_size)
%
%   radius        radius of the circular rim, measured in the x-y plane [m]; the
%                 squares must stay on the sphere, so somewhat less than
%                 focal_radius
%   focal_radius  radius of the sphere, the geometric focal distance [m]
%   ele_size      side of the square mathematical elements [m]
%
%   Th            handle of the new aperture; free it with xdc_free(Th).
%
%   The tiling of xdc_piston is projected onto the sphere of radius focal_radius
%   centred at (0, 0, focal_radius), which touches z = 0 at the origin. The
%   default focus is that centre.
%
%   Example: a 10 mm radius bowl focused at 50 mm
%     Th = xdc_concave(10e-3, 0.05, 0.5e-3);
function Th = xdc_concave(radius, focal_radius, ele_size)
  Th = Mat_ekvara(1011, radius, focal_radius, ele_size);
end
