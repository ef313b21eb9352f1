% XDC_BAFFLE  Choose the baffle condition of an aperture.
%
%   xdc_baffle(Th, soft)
%
%   Th    aperture handle
%   soft  1 for the soft baffle (responses weighted by the obliquity of the field
%         point), 0 for the rigid baffle, the default; rounded to the nearest integer
%
%   Example:  xdc_baffle(Th, 1);
function xdc_baffle(Th, soft)
  Mat_ekvara(1066, Th, soft);
end
