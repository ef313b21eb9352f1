% CALC_HHP  Received pulse-echo field of a transmitting and a receiving aperture at field points.
%
%   [hhp, start_time] = calc_hhp(Th1, Th2, points)
%
%   Th1         handle of the transmitting aperture
%   Th2         handle of the receiving aperture (may be Th1)
%   points      M x 3 field points [m], one point per row (x, y, z)
%
%   hhp         one column per field point on a common time axis sampled at fs: the two
%               spatial impulse responses convolved with each other, with both impulse
%               responses and the transmit excitation; the last row is 0
%   start_time  time of the first row [s]; row k is at start_time + (k-1)/fs
%
%   This is the signal a point scatterer of unit amplitude at each point would return.
%
%   Example:  [hhp, t0] = calc_hhp(Tx, Rx, [0 0 0.04]);
function [hhp, start_time] = calc_hhp(Th1, Th2, points)
  [hhp, start_time] = Mat_ekvara(4003, Th1, Th2, points);
end
