// The sum over an aperture of the responses of one exact element kind (triangles, bounding-line
// elements): each physical element's elements summed, weighted by its apodization with the
// soft baffle and the frequency-independent attenuation, its own waveform convolved in, and
// the physical elements summed in order.
#pragma once

#include <cstddef>
#include <vector>

#include "aperture/aperture.h"
#include "base/point3.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// Weights the summed response s of one physical element sample by sample at the path length
// r_n = c ((s.start + n + 1)/fs - delay) of the interval's end: the apodization apo, the
// obliquity z/r_n of the soft baffle and the attenuation exp(-att r_n) in nepers.
void weight_element_sum(const sim_state& st, const aperture& ap, const point3& P, double delay, double apo,
                        signal& s);

// The aperture sum at P of the elements elements_of(physical element) yields, physical element
// i delayed by delays[i] (s) and weighted by apods[i]; response(element, delays[i]) gives one
// element's signal or none. Physical element 0 is taken even with weight 0, so that its time
// span shows; the others are skipped then. The elements' own waveforms are convolved in when
// calc_kind > 0. Absent when nothing contributes.
template <typename elements_of, typename response_of>
signal_ptr element_kind_sum(sim_state& st, const aperture& ap, const point3& P, const std::vector<double>& delays,
                            const std::vector<double>& apods, elements_of elements, response_of response) {
    signal_ptr result;
    for (std::size_t i = 0; i < ap.physical.size(); ++i) {
        const physical_element& pe = ap.physical[i];
        if (elements(pe).empty() || (apods[i] == 0.0 && i != 0)) continue;
        signal_ptr sum;
        for (const auto& el : elements(pe)) accumulate(st, sum, response(el, delays[i]));
        if (!sum) continue;
        weight_element_sum(st, ap, P, delays[i], apods[i], *sum);
        if (pe.own_excitation && pe.excitation && st.calc_kind > 0) sum = convolve_direct(st, *sum, *pe.excitation);
        accumulate(st, result, std::move(sum));
    }
    return result;
}

}  // namespace ekvara
