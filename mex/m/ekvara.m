% EKVARA  Simulator of linear ultrasound systems from the spatial impulse response.
%
% Ekvara computes spatial impulse responses, emitted and pulse-echo fields and the
% RF signals of point-scatterer phantoms for transducers built from small rectangles,
% from flat triangles or from flat regions given by their bounding lines.
% All values are in SI units (m, s, Hz, rad); points and scatterers are M x 3
% matrices, one point per row (x, y, z); signals on their own (impulse response,
% excitation) are row vectors sampled at the simulator's sampling frequency.
% The calculations return one column per point (or element) and the time of row 1;
% row k is at start_time + (k-1)/fs.
%
% General
%   ekvara_init           - initialise the simulator (call first)
%   ekvara_end            - free every aperture and end the simulator
%   ekvara_debug          - switch the debug messages on or off
%   set_sampling          - set the sampling frequency [Hz]
%   set_option            - set an option by name (c, fs, att, freq_att, show_times, ...)
%   ekvara_logo           - print the text logo (ekvara_init(1) shows it)
%
% Transducers (each returns an aperture handle Th)
%   xdc_linear_array            - linear array of N elements along x
%   xdc_focused_array           - linear array focused in elevation
%   xdc_linear_multirow         - linear array with several rows in elevation
%   xdc_focused_multirow        - multi-row array focused in elevation
%   xdc_convex_array            - convex (curved linear) array
%   xdc_convex_focused_array    - convex array focused in elevation
%   xdc_convex_focused_multirow - convex multi-row array focused in elevation
%   xdc_2d_array                - two-dimensional (sparse) matrix array
%   xdc_piston                  - flat round piston
%   xdc_concave                 - spherically focused round transducer
%   xdc_rectangles              - aperture from your own rectangles
%   xdc_triangles               - aperture from your own triangles
%   xdc_triangles_old           - one physical element made of triangles
%   xdc_convert                 - turn an aperture's rectangles into triangles
%   xdc_lines                   - aperture of regions given by their bounding lines
%   xdc_line_convert            - turn an aperture's rectangles into bounding-line elements
%   xdc_free                    - free an aperture
%
% Pulses and baffle
%   xdc_impulse           - impulse response of the elements
%   xdc_excitation        - excitation pulse
%   xdc_baffle            - soft or rigid baffle
%
% Focusing
%   xdc_focus             - focal points from given times on
%   xdc_times_focus       - your own focusing delays from given times on
%   xdc_dynamic_focus     - dynamic focusing along a direction
%   xdc_center_focus      - reference point of the focusing delays
%   xdc_quantization      - quantization step of the focusing delays
%
% Apodization and element-level settings
%   xdc_apodization       - weights of the physical elements from given times on
%   ele_apodization       - weights of the mathematical elements
%   ele_delay             - extra delays of the mathematical elements
%   ele_waveform          - an excitation of its own for a physical element
%
% Inspection
%   xdc_show              - print a report of an aperture
%   xdc_get               - aperture data (rectangles, triangles, focus and apodization lines) as a matrix
%
% Calculation
%   calc_h                - spatial impulse response at field points
%   calc_hp               - emitted pressure field at field points
%   calc_hhp              - pulse-echo field at field points
%   calc_scat             - received signal of a set of point scatterers
%   calc_scat_multi       - received signal of every receive element
%   calc_scat_all         - signals of every transmit-receive element pair
%
% Example
%   ekvara_init(-1); Th = xdc_piston(5e-3, 0.5e-3); [h, t] = calc_h(Th, [0 0 0.05]); ekvara_end;
%
% The examples directory holds the demo (a field picture and a B-mode image) and
% scripts of real use; README.md describes installation and the conventions.
