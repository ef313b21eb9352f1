/*
 * Adds scaled signals into an accumulator that grows to cover the range of each new one.
 */
#include "calc/add_scaled.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ekvara {

signal_ptr add_scaled(sim_state& st, signal_ptr acc, const signal& y, double a) {
    const int64_t y0 = y.start;
    const int64_t y1 = y0 + y.n;
    if (!acc) {
        acc = new_signal(st, y1 - y0, y0);
        acc->fs = y.fs;
    } else {
        const int64_t a0 = acc->start;
        const int64_t a1 = a0 + acc->n;
        if (y1 > a1 || y0 < a0) {
            // With acc over samples 10 to 19 and y over 5 to 14, lo is 5, grown has 15 samples and
            // acc's go in from index 5.
            const int64_t lo = std::min(a0, y0);
            signal_ptr grown = new_signal(st, std::max(a1, y1) - lo, lo);
            grown->fs = acc->fs;
            std::copy_n(acc->data.begin(), acc->n, grown->data.begin() + (a0 - lo));
            acc = std::move(grown);
        }
    }
    // acc now covers y's range, so this offset is never negative.
    double* out = acc->data.data() + (y0 - acc->start);
    for (int32_t k = 0; k < y.n; ++k) out[k] += a * y.data[static_cast<std::size_t>(k)];
    return acc;
}

}  // namespace ekvara
