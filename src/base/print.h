// Formatted printing into the host's command window. Formats are always literals of this
// program; host text only ever reaches them as a "%s" argument.
#pragma once

#include "base/sim_state.h"

// Lets GCC and Clang check every format against its arguments; other compilers (MATLAB's mex
// may use Microsoft's) build without the check.
#if defined(__GNUC__)
#define EKVARA_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#else
#define EKVARA_PRINTF_FORMAT
#endif

namespace ekvara {

// printf-style text through the call's print channel (a no-op when there is none).
void host_printf(const sim_state& st, const char* format, ...) EKVARA_PRINTF_FORMAT;

// "Ekvara debug message: <text> \n" when the debug flag is set. Every command calls it first.
void debug_message(const sim_state& st, const char* text);

}  // namespace ekvara
