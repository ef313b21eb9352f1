// The module's one entry: a command code and its arguments in, results through st.io.
#pragma once

#include <functional>

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

// Runs one host call: checks the initialisation guard, splits the code into main_code and
// function_code and calls the command. Sets st.io to `io` for the call. Every failure is a
// host_error carrying the exact text; the caller reports it once the stack has unwound.
void dispatch(simulator& st, host& io, const command_args& a);

// As dispatch for a call of calc_hp or calc_hhp (any other code is refused as an illegal field
// code), run by `step` (pulse_echo: calc_hhp) instead of the command: for hosts that compute a
// field map in pieces (pulse_field_responses, pulse_field_columns).
using pulse_field_step = std::function<void(simulator& st, const command_args& a, bool pulse_echo)>;
void dispatch_pulse_field(simulator& st, host& io, const command_args& a, const pulse_field_step& step);

}  // namespace ekvara
