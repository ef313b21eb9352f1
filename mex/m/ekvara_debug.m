% EKVARA_DEBUG  Switch the debug messages on or off.
%
%   ekvara_debug(flag)
%
%   flag   non-zero: every command prints what it does, and every signal allocation and
%          release prints its byte accounting; 0: silent (the default)
%          (rounded to the nearest integer, halves upwards)
%
%   The same as set_option('debug', flag).
%
%   Example: ekvara_init(-1); ekvara_debug(1); set_sampling(50e6); ekvara_debug(0); ekvara_end;
function ekvara_debug(flag)
  Mat_ekvara(5010, flag);
end
