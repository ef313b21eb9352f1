// The field calculation's host commands. Each reads its arguments, computes the field of the
// simulator's apertures and writes its results through st.io; failures are host_error
// exceptions.
#pragma once

#include <cstdint>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"
#include "signal/signal.h"

namespace ekvara {

void cmd_calc_h(simulator& st, const command_args& a);           // 4001 field_commands.cpp
void cmd_calc_hp(simulator& st, const command_args& a);          // 4002 pulse_field.cpp
void cmd_calc_hhp(simulator& st, const command_args& a);         // 4003 pulse_field.cpp
void cmd_calc_scat(simulator& st, const command_args& a);        // 4005 scat_commands.cpp
void cmd_calc_scat_multi(simulator& st, const command_args& a);  // 4006 scat_commands.cpp
void cmd_calc_scat_all(simulator& st, const command_args& a);    // 4007 scat_all.cpp

// Field maps of calc_hp and calc_hhp in pieces. One call convolves each point's response with
// the pulse through a pulse spectrum kept from point to point: made at the first point that
// has a response, of next_pow2(response + pulse samples), and replaced by one of
// next_pow2(need) wherever a point needs more than it holds (need: the same sum, or with
// attenuation the attenuated length). A point's transform length, and so the last bits of its
// column, depend on the points before it. A map in pieces is bit for bit one call over all its
// points when the responses of every piece come first, with what each point asks of the kept
// spectrum, and each piece is then convolved from the kept length that the one call has at
// the piece's first point.

// The responses of the points of a calc_hp (pulse_echo false) or calc_hhp call, arguments as
// the command's.
struct pulse_responses {
    std::vector<signal_ptr> responses;  // per point, out of every accounting; null: no response
    std::vector<int64_t> needed;        // per point: the shortest kept length that serves it
    std::vector<int64_t> opening;       // per point: the kept length it leaves when none was kept before it
};                                      // (needed and opening 0: no response)
void pulse_field_responses(simulator& st, const command_args& a, bool pulse_echo, pulse_responses& out);

// A response as the host hands it back: n samples from `start`; n = 0 for no response.
struct response_view {
    int32_t start = 0;
    int32_t n = 0;
    const double* samples = nullptr;
};

// The command's results from the responses of its points (one per point), the kept spectrum
// starting with start_length samples (a power of two of at least the pulse's samples; 0: none
// yet, as in the command). used[i]: the kept length point i was convolved with (0: none).
void pulse_field_columns(simulator& st, const command_args& a, bool pulse_echo,
                         const std::vector<response_view>& responses, int64_t start_length,
                         std::vector<int64_t>& used);

}  // namespace ekvara
