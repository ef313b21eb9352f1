// The two-dimensional (matrix) array: a flat grid of NX x NY possible elements in z = 0,
// centred on the origin, of which an enable matrix selects those that exist (a sparse array).
#include <cstdint>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/messages.h"
#include "base/print.h"
#include "xdc/constructor_args.h"
#include "xdc/rect_shapes.h"
#include "xdc/xdc_commands.h"
#include "xdc/xdc_messages.h"

namespace ekvara {

void cmd_xdc_2d_array(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_2d_array");
    require_args(a, 11, "define 2d array transducer");
    const int32_t nx = count_arg(a, 1);
    const int32_t ny = count_arg(a, 2);
    const double w = finite_scalar_arg(a, 3);
    const double h = finite_scalar_arg(a, 4);
    const double kx = finite_scalar_arg(a, 5);
    const double ky = finite_scalar_arg(a, 6);
    const matrix_view enable = finite_matrix_arg(a, 7);
    const int32_t positions = checked_count(int64_t{nx} * ny);
    if (enable.count() < static_cast<std::size_t>(positions)) throw host_error(msg::enable_too_short);
    const int32_t nsx = count_arg(a, 8);
    const int32_t nsy = count_arg(a, 9);
    const point3 focus = point_arg(a, 10, msg::focus_needs_three);

    // Grid position (x index j, y index i) is value j + i*NX of the enable matrix: NX rows, one
    // column per y index. It is used when its value lies above 0.5.
    std::vector<int16_t> used(static_cast<std::size_t>(positions));
    int32_t count = 0;
    for (int32_t p = 0; p < positions; ++p) {
        used[p] = enable[p] > 0.5 ? 1 : 0;
        count += used[p];
    }

    std::vector<physical_element> elements = zeroed_elements(count, checked_count(int64_t{nsx} * nsy));
    const double dx = w / nsx;
    const double dy = h / nsy;
    const double pitch_x = w + kx;
    const double pitch_y = h + ky;
    std::size_t next = 0;
    for (int32_t i = 0; i < ny; ++i) {
        for (int32_t j = 0; j < nx; ++j) {
            if (!used[j + static_cast<std::size_t>(i) * nx]) continue;
            physical_element& e = elements[next++];
            // Centres come from the indices, not from accumulated steps.
            const double xc = -(nx - 1) * pitch_x * 0.5 + pitch_x * j;
            const double yc = -(ny - 1) * pitch_y * 0.5 + pitch_y * i;
            e.center = point3{xc, yc, 0.0};
            std::size_t k = 0;
            double y0 = yc - nsy * dy * 0.5;
            for (int32_t row = 0; row < nsy; ++row) {
                double x0 = xc - nsx * dx * 0.5;
                for (int32_t col = 0; col < nsx; ++col) {
                    rect_element& r = e.rects[k++];
                    set_flat_rect(r, x0, y0, dx, dy);
                    set_rect_size(r, dx, dy);
                    x0 += dx;
                }
                y0 += dy;
            }
        }
    }
    require_finite_geometry(a, elements);
    complete_constructor(st, "2-dimensional array transducer", std::move(elements), focus);
}

}  // namespace ekvara
