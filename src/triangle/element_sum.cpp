/*
 * Scales a summed element response in place, sample by sample, with attenuation and baffle
 * obliquity applied only when switched on.
 */
#include "triangle/element_sum.h"

#include <cmath>
#include <cstdint>

namespace ekvara {

// K of the amplitude attenuation exp(K att r): dB/m to nepers/m, negative.
constexpr double att_exponent = -0.11512925465;

void weight_element_sum(const sim_state& st, const aperture& ap, const point3& P, double delay, double apo,
                        signal& s) {
    const bool soft = ap.soft_baffle != 0;
    const bool attenuate = st.use_att != 0;
    for (int32_t n = 0; n < s.n; ++n) {
        // Widened to 64 bits so that a start near the 32-bit limit cannot overflow. With c = 1540,
        // fs = 1e8, no delay and start + n = 99, r = 1540 * 100 / 1e8 = 0.00154.
        const double r = st.c * (static_cast<double>(static_cast<int64_t>(s.start) + n + 1) / st.fs - delay);
        double value = s.data[n] * apo;
        if (attenuate) value = value * std::exp(att_exponent * st.att * r);
        if (soft) value = value * P.z / r;
        s.data[n] = value;
    }
}

}  // namespace ekvara
