% CALC_SCAT_ALL  Signals of every transmit-receive element pair for a set of point scatterers.
%
%   [scat, start_time] = calc_scat_all(Th1, Th2, points, amplitudes, dec_factor)
%
%   Th1         handle of the transmitting aperture
%   Th2         handle of the receiving aperture (may be Th1)
%   points      M x 3 scatterer positions [m], one scatterer per row (x, y, z)
%   amplitudes  M x 1 scattering amplitudes, one per scatterer
%   dec_factor  decimation factor, a whole number >= 1: only every dec_factor-th
%               sample is kept
%
%   scat        N1*N2 columns (N1, N2 the numbers of physical elements of Th1 and
%               Th2): column (i-1)*N2 + j holds transmit element i and receive
%               element j, on a common time axis sampled at fs/dec_factor; the last
%               row is 0
%   start_time  time of the first row [s]; row k is at
%               start_time + (k-1)*dec_factor/fs
%
%   Every element transmits and receives alone, with weight 1 and no focusing: the
%   focus and apodization time lines are not used. Element waveforms and the
%   attenuation settings apply.
%
%   Example:  [rf, t0] = calc_scat_all(Th, Th, [0 0 0.04; 1e-3 0 0.05], [1; 0.5], 2);
function [scat, start_time] = calc_scat_all(Th1, Th2, points, amplitudes, dec_factor)
  [scat, start_time] = Mat_ekvara(4007, Th1, Th2, points, amplitudes, dec_factor);
end
