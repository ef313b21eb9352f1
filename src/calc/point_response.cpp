// The response of a whole aperture at one field point, and the focusing delay and weight of
// each physical element there.
#include "calc/point_response.h"

#include <cmath>

#include "base/convert.h"
#include "calc/calc_common.h"
#include "lines/line_response.h"
#include "triangle/triangle_response.h"

namespace ekvara {
namespace {

// Time lines are walked from their first entry while the next entry has started before the
// element's time of flight. An empty line (after a time-line command with no rows) has no
// entry to reach: the caller then uses no focusing, or unit weights.
template <typename entry>
const entry* reached_entry(const std::vector<entry>& line, double tau) {
    if (line.empty()) return nullptr;
    std::size_t k = 0;
    while (k + 1 < line.size() && line[k + 1].time < tau) ++k;
    return &line[k];
}

double value_at(const std::vector<double>& values, std::size_t i, double missing) {
    return i < values.size() ? values[i] : missing;
}

// Dynamic focusing: the focal point moves along the entry's direction from the reference
// point at the depth the wave has travelled in time tau, so the delays follow the echo depth.
double dynamic_delay(const sim_state& st, const aperture& ap, const focus_entry& e,
                     const point3& element_center, double tau) {
    const point3& R = ap.focus_center;
    const double depth = st.c * tau;
    const point3 F{R.x + depth * (std::sin(e.dir_zx) * std::cos(e.dir_zy)),
                   R.y + depth * std::sin(e.dir_zy),
                   R.z + depth * (std::cos(e.dir_zx) * std::cos(e.dir_zy))};
    double delay = distance(F, R) / st.c - distance(element_center, F) / st.c;
    if (ap.quantize) delay = ap.quant_step * round_half_up(delay / ap.quant_step);
    return delay;
}

}  // namespace

void element_delays_and_apodization(const sim_state& st, const aperture& ap, const point3& P,
                                    std::vector<double>& delays, std::vector<double>& apods) {
    const std::size_t n = ap.physical.size();
    delays.assign(n, 0.0);
    apods.assign(n, 1.0);
    const bool focus_fixed = ap.focus_fixed && !ap.focus_line.empty();
    const bool apod_fixed = ap.apodization_fixed && !ap.apodization_line.empty();
    if (focus_fixed)
        for (std::size_t i = 0; i < n; ++i) delays[i] = value_at(ap.focus_line.front().delays, i, 0.0);
    if (apod_fixed)
        for (std::size_t i = 0; i < n; ++i)
            apods[i] = value_at(ap.apodization_line.front().values, i, 1.0);
    if (focus_fixed && apod_fixed) return;

    for (std::size_t i = 0; i < n; ++i) {
        const point3& center = ap.physical[i].center;
        const double tau = distance(P, center) / st.c;
        if (!focus_fixed) {
            if (const focus_entry* e = reached_entry(ap.focus_line, tau))
                delays[i] = e->dynamic ? dynamic_delay(st, ap, *e, center, tau)
                                       : value_at(e->delays, i, 0.0);
        }
        if (!apod_fixed) {
            if (const apodization_entry* e = reached_entry(ap.apodization_line, tau))
                apods[i] = value_at(e->values, i, 1.0);
        }
    }
}

signal_ptr point_response(sim_state& st, const aperture& ap, const point3& P, point_scratch& scratch) {
    // The sums of the element kinds, each added and released in turn.
    signal_ptr sum;
    if (ap.has_rect) sum = rect_aperture_response(st, ap, P, scratch.rect);
    if (ap.has_tri || ap.has_lines) element_delays_and_apodization(st, ap, P, scratch.delays, scratch.apods);
    if (ap.has_tri) accumulate(st, sum, triangle_aperture_response(st, ap, P, scratch.delays, scratch.apods));
    if (ap.has_lines)
        accumulate(st, sum, line_aperture_response(st, ap, P, scratch.delays, scratch.apods, scratch.lines));
    return sum;
}

signal_ptr selected_element_response(sim_state& st, const aperture& ap, const point3& P, int32_t e,
                                     const std::vector<double>& delays, const std::vector<double>& apods,
                                     point_scratch& scratch) {
    const std::size_t i = static_cast<std::size_t>(e);
    const physical_element& el = ap.physical[i];
    // The rectangle sum skips an element of weight 0 entirely, and a sum of one element is
    // that element's signal itself.
    signal_ptr sum;
    if (ap.has_rect && apods[i] != 0.0 && !el.rects.empty())
        sum = element_rect_response(st, ap, el, P, delays[i], apods[i], st.accurate_time_calc != 0,
                                    st.calc_kind > 0, scratch.rect);
    // The triangle and line sums have rules of their own for weights of 0 (the first element
    // keeps its span): they are given the masked weights.
    if (ap.has_tri || ap.has_lines) {
        std::vector<double>& masked = scratch.apods;
        masked.assign(ap.physical.size(), 0.0);
        masked[i] = apods[i];
        if (ap.has_tri) accumulate(st, sum, triangle_aperture_response(st, ap, P, delays, masked));
        if (ap.has_lines) accumulate(st, sum, line_aperture_response(st, ap, P, delays, masked, scratch.lines));
    }
    return sum;
}

signal_ptr point_response(sim_state& st, const aperture& ap, const point3& P) {
    point_scratch scratch;
    return point_response(st, ap, P, scratch);
}

}  // namespace ekvara
