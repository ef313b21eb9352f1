% XDC_QUANTIZATION  Quantize the focusing delays of an aperture.
%
%   xdc_quantization(Th, step)
%
%   Th    aperture handle
%   step  quantization step [s]; 0 switches quantization off
%
%   Delays computed afterwards (xdc_focus, dynamic focusing) are rounded to the
%   nearest multiple of step, halves up. Delays already set stay as they are, so
%   set the focus time line again afterwards (a reminder is printed).
%
%   Example:  xdc_quantization(Th, 1/100e6);  xdc_focus(Th, 0, [0 0 0.04]);
function xdc_quantization(Th, step)
  Mat_ekvara(1065, Th, step);
end
