// The frame every transducer constructor shares: start an aperture, finish it with its
// default focus and unit apodization, and hand its handle to the host.
#pragma once

#include <memory>

#include "aperture/aperture.h"
#include "aperture/simulator.h"

namespace ekvara {

// A new aperture named `name`, created now (ctime text), with unit impulse response and
// excitation and every flag cleared but has_rect. The caller fills `physical`.
std::unique_ptr<aperture> new_aperture_frame(sim_state& st, const char* name);

// Two lines printed (unless quiet) after an aperture is converted to another element kind,
// for apertures that the other kind only approximates; null prints nothing.
struct conversion_warnings {
    const char* after_triangles = nullptr;
    const char* after_lines = nullptr;
};

// focus_center (0, 0, 0), one point-focus entry at time 0 towards `focus`, one apodization
// entry at time 0 of all 1.0, then the element-kind conversions the options ask for, each
// followed by its warning (rectangle-based apertures only; convert = false skips them).
void finish_aperture(sim_state& st, aperture& ap, const point3& focus, bool convert = true,
                     const conversion_warnings& warnings = {});

// Registers the finished aperture and returns its handle to the host as a 1 x 1 result.
void return_handle(simulator& st, std::unique_ptr<aperture> ap);

}  // namespace ekvara
