// PLACEHOLDER until this file is written: answers as an unknown command.
#include "gateway/commands.h"
#include "gateway/messages.h"

namespace ekvara {

void cmd_calc_h(sim_state&, const command_args&) { throw host_error(msg::illegal_field_code); }
void cmd_calc_hp(sim_state&, const command_args&) { throw host_error(msg::illegal_field_code); }
void cmd_calc_hhp(sim_state&, const command_args&) { throw host_error(msg::illegal_field_code); }

}  // namespace ekvara
