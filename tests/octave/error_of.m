% ERROR_OF  The message of the error that a call raises, or '' when it raises none.
%
%   msg = error_of(f)
%
%   f    function handle taking no arguments
%   msg  the error's message text, as the host shows it (for the module: 'Mat_ekvara: ' and
%        the module's own text)
%
%   Example:  assert(error_of(@() xdc_free(-1)), 'Mat_ekvara: Ekvara error: This aperture has not been defined');
function msg = error_of(f)
  msg = '';
  try
    f();
  catch e
    msg = e.message;
  end
end
