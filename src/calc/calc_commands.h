// The field calculation's host commands. Each reads its arguments, computes the field of the
// simulator's apertures and writes its results through st.io; failures are host_error
// exceptions.
#pragma once

#include <cstdint>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_calc_h(simulator& st, const command_args& a);           // 4001 field_commands.cpp
void cmd_calc_hp(simulator& st, const command_args& a);          // 4002 field_commands.cpp
void cmd_calc_hhp(simulator& st, const command_args& a);         // 4003 field_commands.cpp
void cmd_calc_scat(simulator& st, const command_args& a);        // 4005 scat_commands.cpp
void cmd_calc_scat_multi(simulator& st, const command_args& a);  // 4006 scat_commands.cpp
void cmd_calc_scat_all(simulator& st, const command_args& a);    // 4007 scat_all.cpp

// calc_hp and calc_hhp convolve each point's response with the pulse through one pulse
// spectrum kept from point to point: made at the first point that has a response, of
// next_pow2(response + pulse samples), and replaced by one of next_pow2(need) wherever a point
// needs more than it holds (need: the same sum, or with attenuation the attenuated length). A
// point's transform length, and so the last bits of its column, depend on the points before
// it. A field map computed in pieces gives the columns of one call over all points when each
// piece starts with the kept length that call has at the piece's first point.
struct kept_spectrum_trace {
    int64_t start_length = 0;     // the kept spectrum before the first point; 0: none yet
    std::vector<int64_t> used;    // per point: the kept length it was convolved with (0: none)
    std::vector<int64_t> needed;  // per point: next_pow2 of its need (0: no response)
};

// calc_hp (4002) and calc_hhp (4003) as pieces of a larger map: the kept spectrum starts with
// trace.start_length (a power of two of at least the pulse's samples, or 0 as in the commands
// above), and trace.used and trace.needed are filled for every point.
void calc_hp_piece(simulator& st, const command_args& a, kept_spectrum_trace& trace);
void calc_hhp_piece(simulator& st, const command_args& a, kept_spectrum_trace& trace);

}  // namespace ekvara
