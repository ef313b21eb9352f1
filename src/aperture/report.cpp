// Host commands that inspect an aperture: the printed report (1100) and its matrices (1101).
#include <cstddef>

#include "aperture/aperture_commands.h"
#include "aperture/aperture_table.h"
#include "aperture/report_text.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/print.h"

namespace ekvara {
namespace {

constexpr std::size_t rect_rows = 26;
constexpr std::size_t tri_rows = 15;

// Kind 1: one column of 26 values per rectangle, in SI units, elements in order.
void get_rectangles(sim_state& st, const aperture& ap) {
    std::size_t columns = 0;
    for (const physical_element& e : ap.physical) columns += e.rects.size();
    double* out = st.io->create_result(0, rect_rows, columns);
    for (std::size_t p = 0; p < ap.physical.size(); ++p) {
        const physical_element& e = ap.physical[p];
        for (std::size_t k = 0; k < e.rects.size(); ++k) {
            const rect_element& r = e.rects[k];
            double* col = out;
            *col++ = static_cast<double>(p);
            *col++ = static_cast<double>(k);
            *col++ = r.width;
            *col++ = r.height;
            *col++ = r.apodization;
            *col++ = r.tan_xz;
            *col++ = r.tan_yz;
            *col++ = r.center.x;
            *col++ = r.center.y;
            *col++ = r.center.z;
            for (const point3& c : r.corners) {
                *col++ = c.x;
                *col++ = c.y;
                *col++ = c.z;
            }
            *col++ = r.delay;
            *col++ = e.center.x;
            *col++ = e.center.y;
            *col++ = e.center.z;
            out += rect_rows;
        }
    }
}

// Kind 2: one column of 15 values per triangle, in SI units, elements in order.
void get_triangles(sim_state& st, const aperture& ap) {
    std::size_t columns = 0;
    for (const physical_element& e : ap.physical) columns += e.tris.size();
    double* out = st.io->create_result(0, tri_rows, columns);
    for (std::size_t p = 0; p < ap.physical.size(); ++p) {
        const physical_element& e = ap.physical[p];
        for (std::size_t k = 0; k < e.tris.size(); ++k) {
            const tri_element& t = e.tris[k];
            double* col = out;
            *col++ = static_cast<double>(p);
            *col++ = static_cast<double>(k);
            *col++ = t.apodization;
            *col++ = e.center.x;
            *col++ = e.center.y;
            *col++ = e.center.z;
            for (const point3& c : t.corners) {
                *col++ = c.x;
                *col++ = c.y;
                *col++ = c.z;
            }
            out += tri_rows;
        }
    }
}

// Kinds 4 and 5: one column per time-line entry, the time on top of one value per element.
// A dynamic focus entry has no delays of its own and reads as zeros.
template <typename entry_list, typename values_of>
void get_time_line(sim_state& st, const aperture& ap, const entry_list& line, values_of values) {
    const std::size_t n = ap.physical.size();
    double* out = st.io->create_result(0, n + 1, line.size());
    for (const auto& entry : line) {
        out[0] = entry.time;
        const std::vector<double>& v = values(entry);
        for (std::size_t i = 0; i < n && i < v.size(); ++i) out[1 + i] = v[i];
        out += n + 1;
    }
}

}  // namespace

// 1100: xdc_show(handle, selector).
void cmd_xdc_show(simulator& st, const command_args& a) {
    debug_message(st, "Showing aperture. Calling xdc_show");
    require_args(a, 3, "show aperture");
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const report_part part = report_part_of(scalar_arg(a, 2));
    if (st.debug) host_printf(st, "Ekvara debug message: Entering xdc_show\n");
    print_aperture_report(st, ap, part);
}

// 1101: xdc_get(handle, kind): 1 rectangles (26 x rectangles), 2 triangles (15 x triangles),
// 4 focus time line, 5 apodization time line, each (n_physical + 1) x entries. Any other
// kind, NaN or huge included, is refused: a call that returned nothing would leave the user
// with the host's complaint about an undefined value instead of the reason.
void cmd_xdc_get(simulator& st, const command_args& a) {
    debug_message(st, "Getting aperture information. Calling xdc_get");
    require_args(a, 3, "xdc_get");
    const aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const double kind = round_half_up(scalar_arg(a, 2));
    if (kind != 1.0 && kind != 2.0 && kind != 4.0 && kind != 5.0)
        refuse_argument(a, 2, "must be 1 (rectangles), 2 (triangles), 4 (focus) or 5 (apodization)");
    if (st.debug) host_printf(st, "Ekvara debug message: Entering xdc_get\n");

    if (kind == 1.0) {
        get_rectangles(st, ap);
    } else if (kind == 2.0) {
        get_triangles(st, ap);
    } else if (kind == 4.0) {
        get_time_line(st, ap, ap.focus_line, [](const focus_entry& f) -> const std::vector<double>& { return f.delays; });
    } else if (kind == 5.0) {
        get_time_line(st, ap, ap.apodization_line,
                      [](const apodization_entry& e) -> const std::vector<double>& { return e.values; });
    }
}

}  // namespace ekvara
