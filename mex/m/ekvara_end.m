% EKVARA_END  Free every aperture and end the simulator.
%
%   ekvara_end
%
%   All aperture handles become undefined. Only ekvara_init is accepted afterwards; it
%   starts a new session with every option at its default.
%
%   Example: ekvara_init(-1); Th = xdc_piston(5e-3, 0.5e-3); ekvara_end;
function ekvara_end()
  Mat_ekvara(5002);
end
