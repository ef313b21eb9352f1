// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_xdc_focus(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_focus_times(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_dynamic_focusing(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_center_focus(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_quantization(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }

}  // namespace ekvara
