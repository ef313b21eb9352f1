// Host commands for the aperture's impulse response (1050), excitation (1051) and baffle (1066).
#include <cstddef>

#include "aperture/aperture_commands.h"
#include "aperture/aperture_messages.h"
#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/print.h"
#include "signal/signal.h"

namespace ekvara {
namespace {

// A signal given on its own is a row vector: its column count is the number of samples,
// taken as the first values of the argument's data. The samples are on the current fs grid,
// from sample 0, unscaled.
signal_ptr pulse_from(sim_state& st, const command_args& a, int i, const char* empty_error) {
    const matrix_view v = finite_matrix_arg(a, i);
    if (v.empty()) throw host_error(empty_error);
    signal_ptr s = new_signal(st, static_cast<int64_t>(v.cols), 0);
    for (std::size_t k = 0; k < v.cols; ++k) s->data[k] = v[k];
    return s;
}

}  // namespace

// 1050: xdc_impulse(handle, samples 1 x S). The new signal is made before the old one goes.
void cmd_xdc_impulse(simulator& st, const command_args& a) {
    debug_message(st, "Setting impulse response for aperture. Calling xdc_impulse");
    require_args(a, 3, "set aperture impulse response");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    ap.impulse = pulse_from(st, a, 2, msg::impulse_needs_sample);
}

// 1051: xdc_excitation(handle, samples 1 x S).
void cmd_xdc_excitation(simulator& st, const command_args& a) {
    debug_message(st, "Setting impulse response for aperture. Calling xdc_excitation");
    require_args(a, 3, "set aperture excitation pulse");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    ap.excitation = pulse_from(st, a, 2, msg::excitation_needs_sample);
}

// 1066: baffle condition; a flag that rounds to non-zero selects the soft baffle, whose
// responses carry the obliquity factor of the field point.
void cmd_xdc_baffle(simulator& st, const command_args& a) {
    debug_message(st, "Setting baffle condition for aperture");
    require_args(a, 3, "set baffle condition for aperture");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    ap.soft_baffle = int_arg(a, 2) != 0 ? 1 : 0;
}

}  // namespace ekvara
