// Every host command. Each reads its arguments, does its work and writes its results through
// st.io; failures are host_error exceptions.
#pragma once

#include "gateway/host.h"
#include "gateway/sim_state.h"

namespace ekvara {

using command_fn = void (*)(sim_state& st, const command_args& a);

// General commands (gateway/general_commands.cpp)
void cmd_ekvara_init(sim_state& st, const command_args& a);      // 5001
// Has exactly the signature of command_fn, as do the declarations below, so its address converts
// to that pointer type. A changed parameter or return type in the header would break that
// conversion, and one changed only in the definition would declare a different overload and leave
// this one undefined.
void cmd_ekvara_end(sim_state& st, const command_args& a);       // 5002
void cmd_set_debug(sim_state& st, const command_args& a);        // 5010
void cmd_set_sampling(sim_state& st, const command_args& a);     // 5020
// Code 5050 goes by the name cmd_set_option in src/commands, where the state parameter is a
// simulator&. Look for both names when changing what this code does.
void cmd_set_field(sim_state& st, const command_args& a);        // 5050

// Aperture table (aperture/aperture_table.cpp)
void cmd_xdc_free(sim_state& st, const command_args& a);         // 1040

// Focusing (aperture/focus_commands.cpp)
void cmd_xdc_focus(sim_state& st, const command_args& a);            // 1060
void cmd_xdc_focus_times(sim_state& st, const command_args& a);      // 1061
void cmd_xdc_dynamic_focusing(sim_state& st, const command_args& a); // 1062
void cmd_xdc_center_focus(sim_state& st, const command_args& a);     // 1063
void cmd_xdc_quantization(sim_state& st, const command_args& a);     // 1065

// Apodization and element-level settings (aperture/apodization_commands.cpp)
void cmd_xdc_apodization(sim_state& st, const command_args& a);  // 1070
void cmd_ele_apodization(sim_state& st, const command_args& a);  // 1080
void cmd_ele_delay(sim_state& st, const command_args& a);        // 1081
void cmd_ele_waveform(sim_state& st, const command_args& a);     // 1082

// Impulse response, excitation, baffle (aperture/pulse_commands.cpp)
void cmd_xdc_impulse(sim_state& st, const command_args& a);      // 1050
void cmd_xdc_excitation(sim_state& st, const command_args& a);   // 1051
// Stands here although 1066 follows the focusing code 1065: the groups go by defining source file,
// not by number.
void cmd_xdc_baffle(sim_state& st, const command_args& a);       // 1066

// Aperture report (aperture/report.cpp)
void cmd_xdc_show(sim_state& st, const command_args& a);         // 1100
void cmd_xdc_get(sim_state& st, const command_args& a);          // 1101

// Constructors (xdc/)
void cmd_xdc_rectangles(sim_state& st, const command_args& a);          // 1021 rectangles_command.cpp
// The constructors are spread over several files under xdc/, so from here on each trailing comment
// gives the defining file after the code.
void cmd_xdc_linear_array(sim_state& st, const command_args& a);        // 1001 linear_arrays.cpp
void cmd_xdc_focused_array(sim_state& st, const command_args& a);       // 1003 linear_arrays.cpp
void cmd_xdc_linear_multirow(sim_state& st, const command_args& a);     // 1012 linear_arrays.cpp
void cmd_xdc_focused_multirow(sim_state& st, const command_args& a);    // 1013 linear_arrays.cpp
void cmd_xdc_convex_array(sim_state& st, const command_args& a);        // 1004 convex_arrays.cpp
void cmd_xdc_convex_focused_array(sim_state& st, const command_args& a);    // 1005 convex_arrays.cpp
// 1014 continues the multirow codes 1012 and 1013 but is listed with the convex arrays, whose
// source file it shares.
void cmd_xdc_convex_focused_multirow(sim_state& st, const command_args& a); // 1014 convex_arrays.cpp
void cmd_xdc_2d_array(sim_state& st, const command_args& a);            // 1002 array_2d.cpp
void cmd_xdc_piston(sim_state& st, const command_args& a);              // 1010 piston_concave.cpp
void cmd_xdc_concave(sim_state& st, const command_args& a);             // 1011 piston_concave.cpp

// Field calculation (calc/)
void cmd_calc_h(sim_state& st, const command_args& a);           // 4001 field_commands.cpp
// A call of calc_hp can also go through dispatch_pulse_field, which runs the host's step function
// in place of the command, with pulse_echo false.
void cmd_calc_hp(sim_state& st, const command_args& a);          // 4002 field_commands.cpp
// The other call that dispatch_pulse_field accepts; pulse_echo is true here, which is how one step
// function tells the two apart.
void cmd_calc_hhp(sim_state& st, const command_args& a);         // 4003 field_commands.cpp
void cmd_calc_scat(sim_state& st, const command_args& a);        // 4005 scat_commands.cpp
void cmd_calc_scat_multi(sim_state& st, const command_args& a);  // 4006 scat_commands.cpp
void cmd_calc_scat_all(sim_state& st, const command_args& a);    // 4007 scat_all.cpp

}  // namespace ekvara
