// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_xdc_impulse(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_excitation(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }
void cmd_xdc_baffle(sim_state&, const command_args&) { throw host_error(msg::illegal_transducer_code); }

}  // namespace ekvara
