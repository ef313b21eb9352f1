// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_ekvara_init(sim_state&, const command_args&) { throw host_error(msg::illegal_general_code); }
void cmd_ekvara_end(sim_state&, const command_args&) { throw host_error(msg::illegal_general_code); }
void cmd_set_debug(sim_state&, const command_args&) { throw host_error(msg::illegal_general_code); }
void cmd_set_sampling(sim_state&, const command_args&) { throw host_error(msg::illegal_general_code); }
void cmd_set_field(sim_state&, const command_args&) { throw host_error(msg::illegal_general_code); }

}  // namespace ekvara
