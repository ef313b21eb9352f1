// The module's one entry: a command code and its arguments in, results through st.io.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

// Runs one host call: checks the initialisation guard, splits the code into main_code and
// function_code and calls the command. Sets st.io to `io` for the call. Every failure is a
// host_error carrying the exact text; the caller reports it once the stack has unwound.
void dispatch(simulator& st, host& io, const command_args& a);

}  // namespace ekvara
