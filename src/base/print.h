// Formatted printing into the host's command window. Formats are always literals of this
// program; host text only ever reaches them as a "%s" argument.
#pragma once

#include <exception>

#include "base/sim_state.h"

// Lets GCC and Clang check every format against its arguments; other compilers (MATLAB's mex
// may use Microsoft's) build without the check.
#if defined(__GNUC__)
#define EKVARA_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#else
#define EKVARA_PRINTF_FORMAT
#endif

namespace ekvara {

// Thrown by a print in a state without a print channel whose redo_on_print is set.
struct print_needs_caller : std::exception {
    const char* what() const noexcept override { return "printing needs the calling thread"; }
};

// printf-style text through the call's print channel (a no-op when there is none, or
// print_needs_caller when the state asks for it).
void host_printf(const sim_state& st, const char* format, ...) EKVARA_PRINTF_FORMAT;

// "Ekvara debug message: <text> \n" when the debug flag is set. Every command calls it first.
void debug_message(const sim_state& st, const char* text);

}  // namespace ekvara
