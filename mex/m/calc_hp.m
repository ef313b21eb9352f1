% CALC_HP  Emitted pressure field of an aperture at a list of field points.
%
%   [hp, start_time] = calc_hp(Th, points)
%
%   Th          handle of the aperture
%   points      M x 3 field points [m], one point per row (x, y, z)
%
%   hp          one column per field point on a common time axis sampled at fs: the
%               spatial impulse response convolved with the aperture's impulse response
%               and excitation (each convolution a sum of products times 1/fs); the
%               last row is 0
%   start_time  time of the first row [s]; row k is at start_time + (k-1)/fs
%
%   Elements with their own waveform (ele_waveform) use it in place of the excitation;
%   the attenuation settings of set_option are applied.
%
%   Example:  [hp, t0] = calc_hp(Th, [zeros(50, 2), linspace(0.01, 0.08, 50)']);
function [hp, start_time] = calc_hp(Th, points)
  [hp, start_time] = Mat_ekvara(4002, Th, points);
end
