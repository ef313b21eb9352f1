// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_xdc_apodization(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_ele_apodization(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_ele_delay(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_ele_waveform(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }

}  // namespace ekvara
