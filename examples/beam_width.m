function w = beam_width(x, profile_db, level_db)
% BEAM_WIDTH  Width of a beam profile at a level below its peak.
%
%   w = beam_width(x, profile_db, level_db)
%
%   x           positions of the profile samples (increasing) [m or mm]
%   profile_db  the profile in dB (peak anywhere; values relative to any reference)
%   level_db    level below the peak, e.g. -6
%
%   w           distance between the two crossings of the level on either side
%               of the peak, interpolated linearly; NaN when the profile does not
%               fall to that level on both sides.
%
%   Example: w = beam_width(x, 20*log10(p/max(p)), -6);
  [peak, ip] = max(profile_db);
  level = peak + level_db;
  left = find(profile_db(1:ip) < level, 1, 'last');
  right = ip - 1 + find(profile_db(ip:end) < level, 1, 'first');
  if isempty(left) || isempty(right)
    w = NaN;
    return;
  end
  xl = interp1(profile_db([left, left+1]), x([left, left+1]), level);
  xr = interp1(profile_db([right-1, right]), x([right-1, right]), level);
  w = xr - xl;
end
