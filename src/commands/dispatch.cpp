#include "commands/dispatch.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "aperture/aperture_commands.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "calc/calc_commands.h"
#include "commands/general_commands.h"
#include "lines/line_commands.h"
#include "triangle/triangle_commands.h"
#include "xdc/xdc_commands.h"

namespace ekvara {
namespace {

using command_fn = void (*)(simulator& st, const command_args& a);

struct command_entry {
    int32_t code;
    command_fn run;
};

// The command table. Codes not listed are illegal in their module.
constexpr command_entry command_table[] = {
    {1001, cmd_xdc_linear_array},
    {1002, cmd_xdc_2d_array},
    {1003, cmd_xdc_focused_array},
    {1004, cmd_xdc_convex_array},
    {1005, cmd_xdc_convex_focused_array},
    {1010, cmd_xdc_piston},
    {1011, cmd_xdc_concave},
    {1012, cmd_xdc_linear_multirow},
    {1013, cmd_xdc_focused_multirow},
    {1014, cmd_xdc_convex_focused_multirow},
    {1020, cmd_xdc_triangles_old},
    {1021, cmd_xdc_rectangles},
    {1022, cmd_xdc_lines},
    {1023, cmd_xdc_triangles},
    {1030, cmd_xdc_convert},
    {1031, cmd_xdc_line_convert},
    {1040, cmd_xdc_free},
    {1050, cmd_xdc_impulse},
    {1051, cmd_xdc_excitation},
    {1060, cmd_xdc_focus},
    {1061, cmd_xdc_focus_times},
    {1062, cmd_xdc_dynamic_focusing},
    {1063, cmd_xdc_center_focus},
    {1065, cmd_xdc_quantization},
    {1066, cmd_xdc_baffle},
    {1070, cmd_xdc_apodization},
    {1080, cmd_ele_apodization},
    {1081, cmd_ele_delay},
    {1082, cmd_ele_waveform},
    {1100, cmd_xdc_show},
    {1101, cmd_xdc_get},
    {4001, cmd_calc_h},
    {4002, cmd_calc_hp},
    {4003, cmd_calc_hhp},
    {4005, cmd_calc_scat},
    {4006, cmd_calc_scat_multi},
    {4007, cmd_calc_scat_all},
    {5001, cmd_ekvara_init},
    {5002, cmd_ekvara_end},
    {5010, cmd_set_debug},
    {5020, cmd_set_sampling},
    {5050, cmd_set_option},
};

command_fn find_command(int32_t code) {
    for (const command_entry& e : command_table)
        if (e.code == code) return e.run;
    return nullptr;
}

}  // namespace

void dispatch(simulator& st, host& io, const command_args& a) {
    st.io = &io;
    if (a.nrhs <= 0) throw host_error(msg::no_arguments);

    // A code that is NaN, infinite or beyond 32 bits is no command at all: it can only be
    // refused, by the guard before initialisation and as an illegal main_code after it.
    const double rounded = round_half_up(scalar_arg(a, 0));
    const bool valid = fits_int32(rounded);
    const int32_t code = valid ? static_cast<int32_t>(rounded) : 0;
    const int32_t main_code = code / 1000;

    if (st.initialised != 1 && !(valid && code == 5001)) throw host_error(msg::not_initialised);
    if (!valid) throw host_error(msg::illegal_main_code);

    if (const command_fn run = find_command(code)) {
        // Storage that cannot be had (of a record, a table or a result matrix) ends the command
        // like every other failure; what the command made so far has been released on the way.
        try {
            run(st, a);
        } catch (const std::bad_alloc&) {
            throw host_error(msg::no_memory);
        }
        return;
    }
    switch (main_code) {
        case 1: throw host_error(msg::illegal_transducer_code);
        case 4: throw host_error(msg::illegal_field_code);
        case 5: throw host_error(msg::illegal_general_code);
        default: throw host_error(msg::illegal_main_code);
    }
}

}  // namespace ekvara
