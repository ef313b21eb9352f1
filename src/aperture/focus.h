// Focus time-line entries and the delays of a point focus.
#pragma once

#include <vector>

#include "aperture/aperture.h"
#include "base/sim_state.h"

namespace ekvara {

// A static entry from `time` on, delays from focal point F: delay_i = |R - F|/c - |center_i - F|/c
// with R = focus_center; quantized to the aperture's step (halves up) when quantize is set.
void add_point_focus(const sim_state& st, aperture& ap, double time, const point3& F);

// The entry add_point_focus inserts, made without touching the aperture, so that a command
// can prepare a whole time line before it replaces the old one.
focus_entry point_focus_entry(const sim_state& st, const aperture& ap, double time, const point3& F);

// A static entry that takes over n_physical delays as they are (never quantized).
void add_delay_focus(aperture& ap, double time, std::vector<double> delays);

// A dynamic entry along the directions dir_zx, dir_zy (rad); no delays.
void add_dynamic_focus(aperture& ap, double time, double dir_zx, double dir_zy);

}  // namespace ekvara
