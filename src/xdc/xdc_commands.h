// The constructors' host commands. Each reads its arguments, builds one aperture, registers
// it in the simulator and returns its handle through st.io; failures are host_error
// exceptions.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_xdc_rectangles(simulator& st, const command_args& a);          // 1021 rectangles_command.cpp
void cmd_xdc_lines(simulator& st, const command_args& a);               // 1022 lines_command.cpp
void cmd_xdc_triangles_old(simulator& st, const command_args& a);       // 1020 triangles_command.cpp
void cmd_xdc_triangles(simulator& st, const command_args& a);           // 1023 triangles_command.cpp
void cmd_xdc_linear_array(simulator& st, const command_args& a);        // 1001 linear_arrays.cpp
void cmd_xdc_focused_array(simulator& st, const command_args& a);       // 1003 linear_arrays.cpp
void cmd_xdc_linear_multirow(simulator& st, const command_args& a);     // 1012 linear_arrays.cpp
void cmd_xdc_focused_multirow(simulator& st, const command_args& a);    // 1013 linear_arrays.cpp
void cmd_xdc_convex_array(simulator& st, const command_args& a);        // 1004 convex_arrays.cpp
void cmd_xdc_convex_focused_array(simulator& st, const command_args& a);    // 1005 convex_arrays.cpp
void cmd_xdc_convex_focused_multirow(simulator& st, const command_args& a); // 1014 convex_arrays.cpp
void cmd_xdc_2d_array(simulator& st, const command_args& a);            // 1002 array_2d.cpp
void cmd_xdc_piston(simulator& st, const command_args& a);              // 1010 piston_concave.cpp
void cmd_xdc_concave(simulator& st, const command_args& a);             // 1011 piston_concave.cpp

}  // namespace ekvara
