// What the parts of calc_scat_all share: the job, the element responses of a scatterer, the
// pairs in the order the plain loop forms them, and the echo of one pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aperture/aperture.h"
#include "base/sim_state.h"
#include "calc/parallel_points.h"
#include "calc/progress.h"
#include "calc/scat_common.h"
#include "signal/signal.h"

namespace ekvara {

// The element responses of one scatterer and the transmit side of every pair.
struct scatterer_work {
    std::vector<signal_ptr> tx_resp;  // per transmit element
    std::vector<signal_ptr> tx_conv;  // tx_resp convolved with the pulse (no attenuation)
    std::vector<signal_ptr> rx_resp;  // per receive element; unused when tx and rx are one
    void release() {
        for (signal_ptr& s : tx_resp) s.reset();
        for (signal_ptr& s : tx_conv) s.reset();
        for (signal_ptr& s : rx_resp) s.reset();
    }
    const std::vector<signal_ptr>& receive(bool one_aperture) const { return one_aperture ? tx_resp : rx_resp; }
};

// What a calculation of calc_scat_all works with.
struct pair_job {
    const aperture& tx;
    const aperture& rx;
    const scatterer_set& sc;
    const signal& p2;
    int32_t d;
    bool one_aperture;
    std::size_t n_tx;
    std::size_t n_rx;
};

// With attenuation the pulse belongs to the whole round trip of a pair: the path that the
// transmit response (t_n samples from t_start) and the receive response (q_n) describe.
int64_t pair_need(const sim_state& st, const signal& p2, int64_t t_start, int64_t t_n, int64_t q_n);

// scale * (q * X) on the decimated grid, X the transmit side of the pair: t's convolution with
// the pulse, made here with the attenuated pulse spectrum A when attenuation is on (the
// caller's t_conv otherwise).
signal_ptr pair_echo(sim_state& st, const pair_job& job, const signal& t, const signal& q,
                     const signal* t_conv, signal_ptr A, double scale);

// The pairs of scatterer i, in the order the plain loop forms them: at the first scatterer
// every (j, k); later ones every (j, k) for two apertures, and for one aperture (j, j) and then
// each (j, k > j), whose echo serves (k, j) too (reciprocity: transmitting on j and receiving
// on k gives the echo of transmitting on k and receiving on j).
template <typename pair_fn>
void for_each_pair(const pair_job& job, std::size_t i, pair_fn&& pair) {
    const bool mirrored = job.one_aperture && i > 0;
    for (std::size_t j = 0; j < job.n_tx; ++j)
        for (std::size_t k = mirrored ? j : 0; k < job.n_rx; ++k) pair(j, k);
}

// The pair sums of calc_scat_all on the team, scatterers in chunks (scat_all_team.cpp).
// Returns the first scatterer of a chunk in which an element response or a planned spectrum
// failed (the scatterer count when none did), with st and r holding what the plain loop holds
// there; `written` tells whether the result was made in place.
int64_t parallel_pair_sums(sim_state& st, point_workers& team, const pair_job& job, signal_ptr& S,
                           std::vector<signal_ptr>& r, progress_clock& clock, bool& written);

}  // namespace ekvara
