// The general commands: initialisation, end, debug flag, sampling frequency and options by
// name. Each reads its arguments and writes its results through st.io; failures are
// host_error exceptions.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_ekvara_init(simulator& st, const command_args& a);      // 5001
void cmd_ekvara_end(simulator& st, const command_args& a);       // 5002
void cmd_set_debug(simulator& st, const command_args& a);        // 5010
void cmd_set_sampling(simulator& st, const command_args& a);     // 5020
void cmd_set_option(simulator& st, const command_args& a);        // 5050

}  // namespace ekvara
