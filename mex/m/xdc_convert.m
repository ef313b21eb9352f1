% XDC_CONVERT  Turn the rectangles of an aperture into triangles.
%
%   xdc_convert(Th)
%
%   Th      handle of the aperture
%
%   Every rectangle is cut along its diagonal from its first to its third corner
%   into two triangles, which keep its apodization and delay; they follow the
%   triangles the physical element already has. The responses are then
%   integrated exactly over the triangles instead of from the far-field
%   rectangle model. Converting again adds nothing; an aperture without
%   rectangles only changes its element kind. With set_option('use_triangles', 1)
%   every rectangle-based constructor converts its aperture this way by itself.
%
%   Example: ekvara_init(-1); Th = xdc_linear_array(16, 0.3e-3, 5e-3, 0.05e-3, 1, 1, [0 0 0.04]);
%            xdc_convert(Th); [h, t] = calc_h(Th, [0 0 0.02]); ekvara_end;
function xdc_convert(Th)
  Mat_ekvara(1030, Th);
end
