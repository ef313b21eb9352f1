% XDC_FREE  Free an aperture and everything it holds.
%
%   xdc_free(Th)
%
%   Th   handle of the aperture (from one of the xdc_ constructors)
%
%   The handle is no longer valid afterwards; a new aperture may be given the same
%   number later. ekvara_end frees every aperture still defined.
%
%   Example:  Th = xdc_rectangles(r, [0 0 0], [0 0 0.04]);  xdc_free(Th);
function xdc_free(Th)
  Mat_ekvara(1040, Th);
end
