// Focus time-line entries: point focus with its delays, user delays, dynamic focus.
#include "aperture/focus.h"

#include <utility>

#include "aperture/aperture_table.h"
#include "base/convert.h"

namespace ekvara {

focus_entry point_focus_entry(const sim_state& st, const aperture& ap, double time, const point3& F) {
    focus_entry entry;
    entry.time = time;
    entry.point = F;
    // Each element is delayed by how much sooner its wave reaches F than a wave from the
    // reference point would, so that all arrive together; elements nearer to F fire later.
    const double t_ref = distance(ap.focus_center, F) / st.c;
    entry.delays.reserve(ap.physical.size());
    for (const physical_element& e : ap.physical) {
        const double t_i = distance(e.center, F) / st.c;
        double delay = t_ref - t_i;
        // Delay hardware fires on a clock: the nearest whole step, halves rounded up.
        if (ap.quantize) delay = ap.quant_step * round_half_up((t_ref - t_i) / ap.quant_step);
        entry.delays.push_back(delay);
    }
    return entry;
}

void add_point_focus(const sim_state& st, aperture& ap, double time, const point3& F) {
    insert_focus_entry(ap, point_focus_entry(st, ap, time, F));
}

void add_delay_focus(aperture& ap, double time, std::vector<double> delays) {
    focus_entry entry;
    entry.time = time;
    entry.delays = std::move(delays);
    insert_focus_entry(ap, std::move(entry));
}

void add_dynamic_focus(aperture& ap, double time, double dir_zx, double dir_zy) {
    focus_entry entry;
    entry.time = time;
    entry.dynamic = 1;
    entry.dir_zx = dir_zx;
    entry.dir_zy = dir_zy;
    insert_focus_entry(ap, std::move(entry));
}

}  // namespace ekvara
