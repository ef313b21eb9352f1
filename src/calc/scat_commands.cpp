// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_calc_scat(sim_state&, const command_args&) { throw host_error(msg::illegal_field_code); }
void cmd_calc_scat_multi(sim_state&, const command_args&) { throw host_error(msg::illegal_field_code); }

}  // namespace ekvara
