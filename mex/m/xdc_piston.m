% XDC_PISTON  Flat round piston transducer of a single element.
%
%   Th = xdc_piston(radius, ele_size)
%
%   radius    radius of the piston [m]
%   ele_size  side of the square mathematical elements that tile it [m]
%
%   Th        handle of the new aperture; free it with xdc_free(Th).
%
%   The piston lies in z = 0, centred on the origin. Squares on a grid through the
%   origin are used when their centre lies inside the circle, so the rim is
%   approximated to about ele_size. The default focus is far out on the z axis.
%
%   Example: a 5 mm radius piston tiled with 0.5 mm squares
%     Th = xdc_piston(5e-3, 0.5e-3);
function Th = xdc_piston(radius, ele_size)
  Th = Mat_ekvara(1010, radius, ele_size);
end
