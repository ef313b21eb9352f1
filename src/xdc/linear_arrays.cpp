// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_xdc_linear_array(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_focused_array(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_linear_multirow(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_focused_multirow(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }

}  // namespace ekvara
