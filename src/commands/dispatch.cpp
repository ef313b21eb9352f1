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
#include "signal/signal_reuse.h"
#include "triangle/triangle_commands.h"
#include "xdc/xdc_commands.h"

namespace ekvara {
namespace {

using command_fn = void (*)(simulator& st, const command_args& a);

struct command_entry {
    int32_t code;
    const char* name;       // the command as the user calls it (its m-file)
    const char* arguments;  // the names of its arguments after the code, blank-separated
    command_fn run;
};

// The command table. Codes not listed are illegal in their module. The names are those of the
// m-files, so that an error can say which value of which call was wrong.
constexpr command_entry command_table[] = {
    {1001, "xdc_linear_array", "N width height kerf no_sub_x no_sub_y focus", cmd_xdc_linear_array},
    {1002, "xdc_2d_array", "no_ele_x no_ele_y width height kerf_x kerf_y enabled no_sub_x no_sub_y focus", cmd_xdc_2d_array},
    {1003, "xdc_focused_array", "N width height kerf Rfocus no_sub_x no_sub_y focus", cmd_xdc_focused_array},
    {1004, "xdc_convex_array", "N width height kerf Rconvex no_sub_x no_sub_y focus", cmd_xdc_convex_array},
    {1005, "xdc_convex_focused_array", "N width height kerf Rconvex Rfocus no_sub_x no_sub_y focus", cmd_xdc_convex_focused_array},
    {1010, "xdc_piston", "radius ele_size", cmd_xdc_piston},
    {1011, "xdc_concave", "radius focal_radius ele_size", cmd_xdc_concave},
    {1012, "xdc_linear_multirow", "N width no_rows heights kerf_x kerf_y no_sub_x no_sub_y focus", cmd_xdc_linear_multirow},
    {1013, "xdc_focused_multirow", "N width no_rows heights kerf_x kerf_y Rfocus no_sub_x no_sub_y focus", cmd_xdc_focused_multirow},
    {1014, "xdc_convex_focused_multirow", "N width no_rows heights kerf_x kerf_y Rconvex Rfocus no_sub_x no_sub_y focus", cmd_xdc_convex_focused_multirow},
    {1020, "xdc_triangles_old", "corners apodizations center element_apodization", cmd_xdc_triangles_old},
    {1021, "xdc_rectangles", "rect center focus", cmd_xdc_rectangles},
    {1022, "xdc_lines", "lines center focus", cmd_xdc_lines},
    {1023, "xdc_triangles", "data center focus", cmd_xdc_triangles},
    {1030, "xdc_convert", "Th", cmd_xdc_convert},
    {1031, "xdc_line_convert", "Th", cmd_xdc_line_convert},
    {1040, "xdc_free", "Th", cmd_xdc_free},
    {1050, "xdc_impulse", "Th pulse", cmd_xdc_impulse},
    {1051, "xdc_excitation", "Th pulse", cmd_xdc_excitation},
    {1060, "xdc_focus", "Th times points", cmd_xdc_focus},
    {1061, "xdc_times_focus", "Th times delays", cmd_xdc_focus_times},
    {1062, "xdc_dynamic_focus", "Th time dir_zx dir_zy", cmd_xdc_dynamic_focusing},
    {1063, "xdc_center_focus", "Th point", cmd_xdc_center_focus},
    {1065, "xdc_quantization", "Th step", cmd_xdc_quantization},
    {1066, "xdc_baffle", "Th soft", cmd_xdc_baffle},
    {1070, "xdc_apodization", "Th times values", cmd_xdc_apodization},
    {1080, "ele_apodization", "Th element_no values", cmd_ele_apodization},
    {1081, "ele_delay", "Th element_no delays", cmd_ele_delay},
    {1082, "ele_waveform", "Th element_no samples", cmd_ele_waveform},
    {1100, "xdc_show", "Th info", cmd_xdc_show},
    {1101, "xdc_get", "Th info", cmd_xdc_get},
    {4001, "calc_h", "Th points", cmd_calc_h},
    {4002, "calc_hp", "Th points", cmd_calc_hp},
    {4003, "calc_hhp", "Th1 Th2 points", cmd_calc_hhp},
    {4005, "calc_scat", "Th1 Th2 points amplitudes", cmd_calc_scat},
    {4006, "calc_scat_multi", "Th1 Th2 points amplitudes", cmd_calc_scat_multi},
    {4007, "calc_scat_all", "Th1 Th2 points amplitudes dec_factor", cmd_calc_scat_all},
    {5001, "ekvara_init", "mode", cmd_ekvara_init},
    {5002, "ekvara_end", "", cmd_ekvara_end},
    {5010, "ekvara_debug", "flag", cmd_set_debug},
    {5020, "set_sampling", "fs", cmd_set_sampling},
    {5050, "set_option", "name value", cmd_set_option},
};

const command_entry* find_command(int32_t code) {
    for (const command_entry& e : command_table)
        if (e.code == code) return &e;
    return nullptr;
}

// The command of a host call, after the initialisation guard; refuses a code that is none.
// Sets st.io to `io` for the call.
const command_entry& command_of(simulator& st, host& io, const command_args& a) {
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

    if (const command_entry* e = find_command(code)) return *e;
    switch (main_code) {
        case 1: throw host_error(msg::illegal_transducer_code);
        case 4: throw host_error(msg::illegal_field_code);
        case 5: throw host_error(msg::illegal_general_code);
        default: throw host_error(msg::illegal_main_code);
    }
}

// Runs a command's body with the call's arguments named after the command.
template <typename body_fn>
void run_named(const command_entry& e, const command_args& a, const body_fn& body) {
    command_args named = a;
    named.command = e.name;
    named.argument_names = e.arguments;
    // Storage that cannot be had (of a record, a table or a result matrix) ends the command
    // like every other failure; what the command made so far has been released on the way.
    // The signals the command releases on this thread serve its next ones (a team's helpers
    // keep their own); what is kept is freed when the command ends.
    const signal_reuse reuse;
    try {
        body(named);
    } catch (const std::bad_alloc&) {
        throw host_error(msg::no_memory);
    }
}

}  // namespace

void dispatch(simulator& st, host& io, const command_args& a) {
    const command_entry& e = command_of(st, io, a);
    run_named(e, a, [&](const command_args& named) { e.run(st, named); });
}

void dispatch_pulse_field(simulator& st, host& io, const command_args& a, const pulse_field_step& step) {
    const command_entry& e = command_of(st, io, a);
    if (e.run != cmd_calc_hp && e.run != cmd_calc_hhp) throw host_error(msg::illegal_field_code);
    run_named(e, a, [&](const command_args& named) { step(st, named, e.run == cmd_calc_hhp); });
}

}  // namespace ekvara
