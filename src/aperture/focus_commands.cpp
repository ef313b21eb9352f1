// Host commands that set up focusing: 1060, 1061, 1062, 1063, 1065.
// The time-line commands prepare their entries and reserve the line's storage before the old
// line goes, so that nothing after the first change can fail: a refused or failed command
// leaves the aperture as it was.
#include <cstddef>
#include <utility>
#include <vector>

#include "aperture/aperture_commands.h"
#include "aperture/aperture_messages.h"
#include "aperture/aperture_table.h"
#include "aperture/focus.h"
#include "base/args.h"
#include "base/print.h"

namespace ekvara {

// 1060: xdc_focus(handle, times M x 1, focal points M x 3).
void cmd_xdc_focus(simulator& st, const command_args& a) {
    debug_message(st, "Setting focus time line. Calling xdc_focus");
    require_args(a, 4, "set focus time line");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const matrix_view times = finite_matrix_arg(a, 2);  // M = its row count
    const matrix_view points = finite_matrix_arg(a, 3);
    // A time line needs at least one entry: the calculation always finds the entry in force.
    if (times.empty()) throw host_error(msg::empty_time_line);
    if (points.rows != times.rows || points.cols < 3) throw host_error(msg::focus_matrix_shape);

    std::vector<focus_entry> entries;
    entries.reserve(times.rows);
    for (std::size_t i = 0; i < times.rows; ++i)
        entries.push_back(point_focus_entry(st, ap, times[i], point3{points(i, 0), points(i, 1), points(i, 2)}));
    ap.focus_line.reserve(times.rows);
    ap.focus_line.clear();
    for (focus_entry& entry : entries) insert_focus_entry(ap, std::move(entry));
}

// 1061: focus time line from delays (handle, times M x 1, delays M x n_physical, s).
void cmd_xdc_focus_times(simulator& st, const command_args& a) {
    debug_message(st, "Setting focus time line. Calling xdc_focus");
    require_args(a, 4, "set focus time line");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const matrix_view times = finite_matrix_arg(a, 2);
    const matrix_view delays = finite_matrix_arg(a, 3);
    const std::size_t n = ap.physical.size();
    if (delays.cols != n) throw host_error(msg::delay_matrix_columns);
    if (times.empty()) throw host_error(msg::empty_time_line);
    if (delays.rows != times.rows) throw host_error(msg::delay_matrix_rows);

    std::vector<std::vector<double>> rows(times.rows, std::vector<double>(n));
    for (std::size_t i = 0; i < times.rows; ++i)
        for (std::size_t j = 0; j < n; ++j) rows[i][j] = delays(i, j);
    ap.focus_line.reserve(times.rows);
    ap.focus_line.clear();
    for (std::size_t i = 0; i < times.rows; ++i) add_delay_focus(ap, times[i], std::move(rows[i]));
}

// 1062: xdc_dynamic_focusing(handle, time, dir_zx, dir_zy): one dynamic entry replaces the line.
void cmd_xdc_dynamic_focusing(simulator& st, const command_args& a) {
    debug_message(st, "Setting dynamic focus time line. Calling xdc_dynamic_focusing");
    require_args(a, 5, "set dynamic focus time line");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const double time = finite_scalar_arg(a, 2);
    const double dir_zx = finite_scalar_arg(a, 3);
    const double dir_zy = finite_scalar_arg(a, 4);
    ap.focus_line.clear();
    add_dynamic_focus(ap, time, dir_zx, dir_zy);
}

// 1063: xdc_center_focus(handle, point). Serves entries made later; existing delays stay.
void cmd_xdc_center_focus(simulator& st, const command_args& a) {
    debug_message(st, "Setting focus center point. Calling xdc_center_focus");
    require_args(a, 3, "set focus center point");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    ap.focus_center = point_arg(a, 2, msg::focus_center_needs_three);
}

// 1065: quantization step of focusing delays (s); 0 switches it off. Existing entries keep
// their delays, hence the reminder, which is no advisory and shows in quiet mode too.
void cmd_xdc_quantization(simulator& st, const command_args& a) {
    debug_message(st, "Setting quantization for aperture");
    require_args(a, 3, "set quantization of delays");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const double step = finite_scalar_arg(a, 2);
    // The reminder first: printing may need storage, and a failure must leave the step alone.
    host_printf(st, "Warning: Remember to set the focus time line for this aperture\n");
    ap.quant_step = step;
    ap.quantize = step != 0.0 ? 1 : 0;
}

}  // namespace ekvara
