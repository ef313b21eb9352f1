% CALC_H  Spatial impulse response of an aperture at a list of field points.
%
%   [h, start_time] = calc_h(Th, points)
%
%   Th          handle of the aperture
%   points      M x 3 field points [m], one point per row (x, y, z)
%
%   h           one column per field point on a common time axis sampled at fs, in m/s:
%               each sample is the mean of the response over the sampling interval
%               that ends at its own time; the last row is 0
%   start_time  time of the first row [s]; row k is at start_time + (k-1)/fs
%
%   The focusing and apodization time lines of Th are applied at each element's own
%   time of flight to the point. With attenuation switched on (set_option('use_att', 1))
%   the response is attenuated as a pulse of its own and returned in units of m
%   (scaled by 1/fs) over the full transform length.
%
%   Accuracy is set by the size of the rectangles next to their distance and the
%   wavelength: about s^2/(4 lambda z) for rectangles of longest side s at distance z.
%   The "Accuracy" section of README.md has measured tables, how to choose the
%   subdivision, and what happens close to the aperture.
%
%   Example:  [h, t0] = calc_h(Th, [0 0 0.04; 0.005 0 0.04]);
function [h, start_time] = calc_h(Th, points)
  [h, start_time] = Mat_ekvara(4001, Th, points);
end
