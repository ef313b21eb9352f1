% XDC_LINE_CONVERT  Turn the rectangles of an aperture into bounding-line elements.
%
%   xdc_line_convert(Th)
%
%   Th      handle of the aperture
%
%   Every rectangle becomes the region bounded by its four edges, in the plane the
%   rectangle lies in, with its apodization and delay; the new line elements
%   follow those the physical element already has. The responses are then
%   computed exactly from the regions' bounding lines instead of from the
%   far-field rectangle model. An aperture without rectangles only changes its
%   element kind. With set_option('use_lines', 1) every rectangle-based
%   constructor converts its aperture this way by itself.
%
%   Example: ekvara_init(-1); Th = xdc_linear_array(16, 0.3e-3, 5e-3, 0.05e-3, 1, 1, [0 0 0.04]);
%            xdc_line_convert(Th); [h, t] = calc_h(Th, [0 0 0.02]); ekvara_end;
function xdc_line_convert(Th)
  Mat_ekvara(1031, Th);
end
