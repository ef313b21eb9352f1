// The aperture layer's host commands: freeing, focusing, apodization, pulses and the report.
// Each reads its arguments, works on the apertures of the simulator and writes its results
// through st.io; failures are host_error exceptions.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

// Aperture table (aperture_table.cpp)
void cmd_xdc_free(simulator& st, const command_args& a);         // 1040

// Focusing (focus_commands.cpp)
void cmd_xdc_focus(simulator& st, const command_args& a);            // 1060
void cmd_xdc_focus_times(simulator& st, const command_args& a);      // 1061
void cmd_xdc_dynamic_focusing(simulator& st, const command_args& a); // 1062
void cmd_xdc_center_focus(simulator& st, const command_args& a);     // 1063
void cmd_xdc_quantization(simulator& st, const command_args& a);     // 1065

// Apodization and element-level settings (apodization_commands.cpp)
void cmd_xdc_apodization(simulator& st, const command_args& a);  // 1070
void cmd_ele_apodization(simulator& st, const command_args& a);  // 1080
void cmd_ele_delay(simulator& st, const command_args& a);        // 1081
void cmd_ele_waveform(simulator& st, const command_args& a);     // 1082

// Impulse response, excitation, baffle (pulse_commands.cpp)
void cmd_xdc_impulse(simulator& st, const command_args& a);      // 1050
void cmd_xdc_excitation(simulator& st, const command_args& a);   // 1051
void cmd_xdc_baffle(simulator& st, const command_args& a);       // 1066

// Aperture report (report.cpp)
void cmd_xdc_show(simulator& st, const command_args& a);         // 1100
void cmd_xdc_get(simulator& st, const command_args& a);          // 1101

}  // namespace ekvara
