// The module's one entry: a command code and its arguments in, results through st.io.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"
#include "calc/calc_commands.h"

namespace ekvara {

// Runs one host call: checks the initialisation guard, splits the code into main_code and
// function_code and calls the command. Sets st.io to `io` for the call. Every failure is a
// host_error carrying the exact text; the caller reports it once the stack has unwound.
void dispatch(simulator& st, host& io, const command_args& a);

// A host call of calc_hp or calc_hhp computed as one piece of a larger field map (see
// kept_spectrum_trace), for hosts that split a map and lay the pieces together again. As
// dispatch, and any other code is refused as an illegal field code.
void dispatch_field_piece(simulator& st, host& io, const command_args& a, kept_spectrum_trace& trace);

}  // namespace ekvara
