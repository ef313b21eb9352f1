/*
 * Formats text for the print channel of the call in progress, on the stack first and in a heap
 * string only when it is long.
 */
#include "base/print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/host.h"

namespace ekvara {

void host_printf(const sim_state& st, const char* format, ...) {
    if (st.io == nullptr) return;
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminating zero: 511 characters still fit, 512 do not.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(again);
        st.io->print(std::string(small, static_cast<std::size_t>(n)));
        return;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    st.io->print(text);
}

void debug_message(const sim_state& st, const char* text) {
    if (st.debug) host_printf(st, "Ekvara debug message: %s \n", text);
}

}  // namespace ekvara
