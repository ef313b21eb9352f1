% XDC_GET  Aperture data as a matrix, in SI units.
%
%   data = xdc_get(Th)
%   data = xdc_get(Th, info)
%
%   Th    aperture handle
%   info  'rect' (default), 'tri', 'focus' or 'apo'
%
%   data  one column per item:
%     'rect'   26 x (number of rectangles): physical element index (from 0),
%              rectangle index within it (from 0), width, height, apodization,
%              tan_xz, tan_yz, centre x y z, the four corners (x y z each),
%              extra delay [s], centre x y z of the physical element
%     'tri'    15 x (number of triangles): element index, triangle index,
%              apodization, element centre x y z, the three corners
%     'focus'  (N + 1) x (entries of the focus time line): time [s], then the
%              delay [s] of each of the N physical elements (zeros for dynamic focusing)
%     'apo'    (N + 1) x (entries of the apodization time line): time [s], then
%              the weight of each physical element
%
%   Example:  d = xdc_get(Th, 'focus');  plot(d(2:end, 1));
function data = xdc_get(Th, info)
  if nargin < 2
    info = 'rect';
  end
  kinds = {'rect', 'tri', 'focus', 'apo'};
  codes = [1, 2, 4, 5];
  k = find(strcmpi(info, kinds));
  if isempty(k)
    error('xdc_get: info must be ''rect'', ''tri'', ''focus'' or ''apo''');
  end
  data = Mat_ekvara(1101, Th, codes(k));
end
