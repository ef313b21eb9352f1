% EKVARA_INIT  Initialise the simulator; call it before any other Ekvara function.
%
%   ekvara_init(mode)
%
%   mode   0   print the start-up banner (the default when mode is omitted)
%          > 0 show the logo, then the banner
%          < 0 quiet: no banner, no advisory warnings and no calculation time reports
%          (mode is rounded to the nearest integer, halves upwards)
%
%   Sets every option to its default: speed of sound c = 1540 m/s, sampling frequency
%   fs = 100 MHz, rectangles as element kind, attenuation off. Calling it again before
%   ekvara_end is an error.
%
%   Example: ekvara_init(-1); set_option('c', 1480); ekvara_end;
function ekvara_init(mode)
  if nargin < 1
    mode = 0;
  end
  Mat_ekvara(5001, mode);
end
