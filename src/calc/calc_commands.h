// The field calculation's host commands. Each reads its arguments, computes the field of the
// simulator's apertures and writes its results through st.io; failures are host_error
// exceptions.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_calc_h(simulator& st, const command_args& a);           // 4001 field_commands.cpp
void cmd_calc_hp(simulator& st, const command_args& a);          // 4002 field_commands.cpp
void cmd_calc_hhp(simulator& st, const command_args& a);         // 4003 field_commands.cpp
void cmd_calc_scat(simulator& st, const command_args& a);        // 4005 scat_commands.cpp
void cmd_calc_scat_multi(simulator& st, const command_args& a);  // 4006 scat_commands.cpp
void cmd_calc_scat_all(simulator& st, const command_args& a);    // 4007 scat_all.cpp

}  // namespace ekvara
