// Start, finish and hand over a new aperture: the steps every transducer constructor shares.
#include "xdc/constructor_frame.h"

#include <ctime>
#include <utility>
#include <vector>

#include "aperture/aperture_table.h"
#include "aperture/focus.h"
#include "base/host.h"
#include "base/print.h"
#include "lines/line_convert.h"
#include "triangle/conversion.h"

namespace ekvara {
namespace {

// A one-sample signal of 1.0 at sample 0: the neutral element of convolution.
signal_ptr unit_impulse(sim_state& st) {
    signal_ptr s = new_signal(st, 1, 0);
    s->data[0] = 1.0;
    return s;
}

}  // namespace

std::unique_ptr<aperture> new_aperture_frame(sim_state& st, const char* name) {
    auto ap = std::make_unique<aperture>();
    ap->name = name;
    const std::time_t now = static_cast<std::time_t>(st.io->clock_seconds());
    if (const char* text = std::ctime(&now)) ap->created = text;
    ap->has_rect = 1;
    // Two separate signals: the impulse response and the excitation are replaced and
    // released independently of each other.
    ap->impulse = unit_impulse(st);
    ap->excitation = unit_impulse(st);
    return ap;
}

void finish_aperture(sim_state& st, aperture& ap, const point3& focus, bool convert,
                     const conversion_warnings& warnings) {
    ap.focus_center = point3{};
    add_point_focus(st, ap, 0.0, focus);
    ap.focus_fixed = 1;
    insert_apodization_entry(ap, apodization_entry{0.0, std::vector<double>(ap.physical.size(), 1.0)});
    ap.apodization_fixed = 1;
    if (!convert) return;
    if (st.use_triangles) {
        convert_to_triangles(ap);
        if (warnings.after_triangles && !st.quiet) host_printf(st, "%s", warnings.after_triangles);
    }
    if (st.use_lines) {
        convert_to_lines(st, ap);
        if (warnings.after_lines && !st.quiet) host_printf(st, "%s", warnings.after_lines);
    }
}

void return_handle(simulator& st, std::unique_ptr<aperture> ap) {
    // The result storage first: a failure to get it must not leave an aperture in the table
    // whose handle the user never received.
    double* result = st.io->create_result(0, 1, 1);
    result[0] = static_cast<double>(register_aperture(st, std::move(ap)));
}

}  // namespace ekvara
