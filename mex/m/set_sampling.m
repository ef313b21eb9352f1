% SET_SAMPLING  Set the sampling frequency of the simulator.
%
%   set_sampling(fs)
%
%   fs   sampling frequency [Hz]; the default is 100e6
%
%   Impulse responses, excitations and element waveforms that apertures already hold
%   keep their samples: set them again for the new frequency (a warning says so unless
%   the simulator runs quietly). The same as set_option('fs', fs).
%
%   Example: ekvara_init(-1); set_sampling(50e6); ekvara_end;
function set_sampling(fs)
  Mat_ekvara(5020, fs);
end
