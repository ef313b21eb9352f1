% CALC_SCAT_MULTI  Received signal of a set of point scatterers for every receive element.
%
%   [scat, start_time] = calc_scat_multi(Th1, Th2, points, amplitudes)
%
%   Th1         handle of the transmitting aperture (full focusing and apodization)
%   Th2         handle of the receiving aperture (may be Th1)
%   points      M x 3 scatterer positions [m], one scatterer per row (x, y, z)
%   amplitudes  M x 1 scattering amplitudes, one per scatterer
%
%   scat        one column per physical element of Th2 (column e is element e), on a
%               common time axis sampled at fs; the last row is 0
%   start_time  time of the first row [s]; row k is at start_time + (k-1)/fs
%
%   Each receive element is weighted by its own apodization in Th2's time line and
%   uses its own focusing delay; the columns add up to what calc_scat returns.
%   Th2's apodization is left as it was, also when the calculation fails.
%
%   Example:  [rf, t0] = calc_scat_multi(Th, Th, [0 0 0.04; 1e-3 0 0.05], [1; 0.5]);
function [scat, start_time] = calc_scat_multi(Th1, Th2, points, amplitudes)
  [scat, start_time] = Mat_ekvara(4006, Th1, Th2, points, amplitudes);
end
