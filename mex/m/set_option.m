% SET_OPTION  Set an option of the simulator by name.
%
%   set_option(name, value)
%
%   name    option name, in any case:
%             'c'                  speed of sound [m/s] (default 1540)
%             'fs'                 sampling frequency [Hz] (default 100e6)
%             'use_att'            non-zero switches attenuation on (default 0)
%             'att'                frequency-independent attenuation [dB/m]
%             'freq_att'           frequency-dependent attenuation [dB/(m Hz)]
%             'att_f0'             centre frequency of the frequency-dependent attenuation [Hz]
%             'debug'              debug messages on (non-zero) or off
%             'show_times'         > 0 prints calculation time estimates and progress;
%                                  a value above 2 is also the least number of seconds
%                                  between two progress lines (otherwise 5)
%             'accurate_time_calc' non-zero: exact arrival times in the rectangle response
%             'use_rectangles'     non-zero: apertures keep their rectangles (the default)
%             'use_triangles'      non-zero: select triangles as the element kind;
%                                  the rectangle-based constructors then convert their
%                                  apertures (see xdc_convert)
%             'use_lines'          non-zero: select bounding lines as the element kind;
%                                  the rectangle-based constructors then convert their
%                                  apertures (see xdc_line_convert)
%           Selecting one element kind clears the other two.
%   value   the option's value (flags are rounded to the nearest integer, halves upwards)
%
%   An unknown name is printed and raises an error.
%
%   Example: ekvara_init(-1); set_option('use_att', 1); set_option('att', 150); ekvara_end;
function set_option(name, value)
  Mat_ekvara(5050, name, value);
end
