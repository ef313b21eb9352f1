% XDC_SHOW  Print a report of an aperture.
%
%   xdc_show(Th)
%   xdc_show(Th, info)
%
%   Th    aperture handle
%   info  what to show after the header: 'all' (default), 'elements', 'focus'
%         or 'apo' (the focus or apodization time line); or the number 0, 1, 2 or 3
%         in that order. Any other number shows the header only.
%
%   Lengths are printed in mm, times in us, angles in degrees, delays in s.
%
%   Example:  xdc_show(Th, 'focus');
function xdc_show(Th, info)
  if nargin < 2
    info = 'all';
  end
  if ischar(info)
    names = {'all', 'elements', 'focus', 'apo'};
    k = find(strcmpi(info, names));
    if isempty(k)
      error('xdc_show: info must be ''all'', ''elements'', ''focus'' or ''apo''');
    end
    info = k - 1;
  end
  Mat_ekvara(1100, Th, info);
end
