% CALC_SCAT  Received signal of a set of point scatterers, summed over the receiving aperture.
%
%   [scat, start_time] = calc_scat(Th1, Th2, points, amplitudes)
%
%   Th1         handle of the transmitting aperture
%   Th2         handle of the receiving aperture (may be Th1)
%   points      M x 3 scatterer positions [m], one scatterer per row (x, y, z)
%   amplitudes  M x 1 scattering amplitudes, one per scatterer
%
%   scat        column of samples of the received signal at the sampling frequency fs
%   start_time  time of the first sample [s]; sample k is at start_time + (k-1)/fs
%
%   The signal is the sum over the scatterers of amplitude times the pulse-echo
%   field (as calc_hhp gives it) at the scatterer's position, with the focusing and
%   apodization of both apertures and the attenuation settings in force.
%
%   Example:  [v, t0] = calc_scat(Th, Th, [0 0 0.04; 1e-3 0 0.05], [1; 0.5]);
function [scat, start_time] = calc_scat(Th1, Th2, points, amplitudes)
  [scat, start_time] = Mat_ekvara(4005, Th1, Th2, points, amplitudes);
end
