// Accumulation of one signal into another on the global sample axis.
#include "signal/signal.h"

#include <algorithm>
#include <utility>

namespace ekvara {

signal_ptr add_signal(sim_state& st, signal_ptr acc, const signal& s) {
    // Positions in 64 bits: start + n of a 32-bit start may pass the 32-bit range.
    const int64_t b0 = s.start;
    const int64_t b1 = b0 + s.n;
    if (!acc) {
        // Nothing accumulated yet: the sum is a copy of s.
        acc = new_signal(st, s.n, s.start);
        std::copy(s.data.begin(), s.data.begin() + s.n, acc->data.begin());
        return acc;
    }
    const int64_t a0 = acc->start;
    const int64_t a1 = a0 + acc->n;
    if (b1 > a1 || b0 < a0) {
        // s reaches outside: a zero signal covering both takes over acc's samples. It is made
        // before acc is released, so a failed allocation leaves acc as it was.
        const int64_t lo = std::min(a0, b0);
        signal_ptr wider = new_signal(st, std::max(a1, b1) - lo, lo);
        std::copy(acc->data.begin(), acc->data.begin() + acc->n, wider->data.begin() + (a0 - lo));
        acc = std::move(wider);
    }
    double* into = acc->data.data() + (b0 - acc->start);
    for (int32_t k = 0; k < s.n; ++k) into[k] += s.data[static_cast<std::size_t>(k)];
    return acc;
}

void accumulate(sim_state& st, signal_ptr& sum, signal_ptr s) {
    if (!s) return;
    if (!sum)
        sum = std::move(s);
    else
        sum = add_signal(st, std::move(sum), *s);
}

}  // namespace ekvara
