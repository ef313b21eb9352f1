// The general commands: initialise (5001), end (5002), debug flag (5010), sampling frequency
// (5020) and options by name (5050).
#include <cstddef>
#include <string>

#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "base/print.h"
#include "base/thread_count.h"
#include "commands/banner.h"
#include "commands/general_commands.h"

namespace ekvara {
namespace {

constexpr const char* already_initialised =
    "Ekvara error: Ekvara already initialized. Call ekvara_end before reinitializing.";
constexpr const char* option_not_found = "Error: Option not found in program";
constexpr const char* new_fs_warning =
    "Warning:  Remember to set all pulses in apertures for the new sampling frequency\n";

// Option names are copied into a buffer of this many bytes, the terminating zero included.
constexpr std::size_t option_name_buffer = 200;

// The option name as the host text buffer holds it: at most 199 characters, lower-cased
// (ASCII only, so the result never depends on the locale). An embedded zero stays part of the
// name, so that "c\0x" is no "c": names are compared whole. Anything that is not text reads
// as the empty name.
std::string option_name(const host_arg& h) {
    if (h.type != host_arg::kind::text) return {};
    std::string name = h.text.substr(0, option_name_buffer - 1);
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return name;
}

// An option value that the simulator keeps as an integer, rounded half up.
int32_t rounded_option(double v) { return rounded_int32(v, msg::option_out_of_range); }

// Selecting one element kind clears the other two; clearing it selects none.
void select_element_kind(int16_t& chosen, int16_t& other_a, int16_t& other_b, double v) {
    chosen = narrow_int16(rounded_option(v));
    if (chosen != 0) other_a = other_b = 0;
}

void warn_new_fs(const sim_state& st) {
    if (!st.quiet) host_printf(st, "%s", new_fs_warning);
}

// Every field of the state at the start of a session.
void reset_state(simulator& st, bool quiet) {
    st.apertures.clear();
    st.use_rectangles = 1;
    st.use_triangles = 0;
    st.use_lines = 0;
    st.accurate_time_calc = 0;
    st.c = 1540.0;
    st.fs = 100e6;
    st.use_att = 0;
    st.att = 0.0;
    st.freq_att = 0.0;
    st.att_f0 = 0.0;
    st.disp_ref = 20.0;
    st.bytes_in_use = 0;
    st.signal_count = 0;
    st.initialised = 1;
    st.debug = 0;
    st.show_times = quiet ? 0 : 1;
    st.show_times_interval = 5;
    st.quiet = quiet ? 1 : 0;
    st.calc_kind = 0;
}

}  // namespace

// 5001: ekvara_init(mode). mode > 0 shows the logo, mode < 0 runs quietly (no banner, no
// advisory warnings, no time estimates).
void cmd_ekvara_init(simulator& st, const command_args& a) {
    if (st.initialised == 1) throw host_error(already_initialised);
    require_args(a, 2, "initialize program");
    const int32_t mode = int_arg(a, 1, msg::option_out_of_range);
    if (mode > 0) st.io->eval("ekvara_logo;");
    const bool quiet = mode < 0;
    if (!quiet) print_banner(st);
    reset_state(st, quiet);
    std::string warning;
    st.worker_threads = session_threads(warning);
    if (!quiet && !warning.empty()) host_printf(st, "%s", warning.c_str());
}

// 5002: ekvara_end. Frees every aperture in slot order and returns to the uninitialised
// state; the options keep their values until the next initialisation resets them.
void cmd_ekvara_end(simulator& st, const command_args&) {
    st.initialised = 0;
    for (std::unique_ptr<aperture>& ap : st.apertures)
        if (ap) free_aperture(ap);
    st.apertures.clear();
    st.helpers.stop();  // nothing is calculated until the next initialisation
}

// 5010: the debug flag, kept in 16 bits.
void cmd_set_debug(simulator& st, const command_args& a) {
    debug_message(st, "Setting debug flag");
    require_args(a, 2, "set debug flag");
    st.debug = narrow_int16(int_arg(a, 1, msg::option_out_of_range));
}

// 5020: the sampling frequency in Hz, stored as given. Stored pulses are not resampled, hence
// the reminder.
void cmd_set_sampling(simulator& st, const command_args& a) {
    debug_message(st, "Setting sampling frequency");
    require_args(a, 2, "set sampling frequency");
    const double fs = scalar_arg(a, 1);
    warn_new_fs(st);  // first: a failure to print must leave fs alone
    st.fs = fs;
}

// 5050: set_option(name, value). The name is matched whole after lower-casing; the value is
// read only once the name is known.
void cmd_set_option(simulator& st, const command_args& a) {
    debug_message(st, "Setting option in program");
    require_args(a, 3, "set program option");
    const std::string name = option_name(a[1]);

    if (name == "use_att") {
        st.use_att = scalar_arg(a, 2) != 0.0 ? 1 : 0;
    } else if (name == "att") {
        st.att = scalar_arg(a, 2);
    } else if (name == "freq_att") {
        st.freq_att = scalar_arg(a, 2);
    } else if (name == "att_f0") {
        st.att_f0 = scalar_arg(a, 2);
    } else if (name == "debug") {
        st.debug = narrow_int16(rounded_option(scalar_arg(a, 2)));
    } else if (name == "accurate_time_calc") {
        st.accurate_time_calc = narrow_int16(rounded_option(scalar_arg(a, 2)));
    } else if (name == "show_times") {
        const int32_t r = rounded_option(scalar_arg(a, 2));
        st.show_times = r > 0 ? 1 : 0;
        st.show_times_interval = r > 2 ? r : 5;
    } else if (name == "use_rectangles") {
        select_element_kind(st.use_rectangles, st.use_triangles, st.use_lines, scalar_arg(a, 2));
    } else if (name == "use_triangles") {
        select_element_kind(st.use_triangles, st.use_rectangles, st.use_lines, scalar_arg(a, 2));
    } else if (name == "use_lines") {
        select_element_kind(st.use_lines, st.use_rectangles, st.use_triangles, scalar_arg(a, 2));
    } else if (name == "c") {
        st.c = scalar_arg(a, 2);
    } else if (name == "fs") {
        const double fs = scalar_arg(a, 2);
        warn_new_fs(st);
        st.fs = fs;
    } else {
        host_printf(st, "Trying to set option: %s \n", name.c_str());
        throw host_error(option_not_found);
    }
}

}  // namespace ekvara
