// Single-element round transducers: a flat circular piston and a spherically curved (focused)
// bowl, both tiled with small squares on the grid of side S through the origin. A square is
// taken when its centre lies inside the rim circle of radius R, so square centres sit at odd
// multiples of S/2.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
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
namespace {

constexpr double pi = 3.14159265358979323846;

// A disc tiled with squares is only approximated by the triangles or line elements the
// squares are converted to; the user is told so after the conversion.
constexpr conversion_warnings piston_warnings{
    "Warning: Triangles are currently not fully supported for piston apertures.\n"
    "         Some approximation in the responses might occur.\n",
    "Warning: Lines are currently not fully supported for piston apertures.\n"
    "         Some approximation in the responses might occur.\n"};
constexpr conversion_warnings concave_warnings{
    "Warning: Triangles are currently not fully supported for concave apertures.\n"
    "         Some approximation in the responses might occur.\n",
    "Warning: Lines are currently not fully supported for concave apertures.\n"
    "         Some approximation in the responses will occur.\n"};

// Refuses sizes the tiling cannot work with: the squares need a positive finite side and the
// rim a finite radius (a negative one holds no squares).
void check_tiling_sizes(double r, double s) {
    if (!(std::isfinite(s) && s > 0.0) || !std::isfinite(r)) throw host_error(msg::size_and_radius);
}

// The number of rectangles the tiling's storage is made for: the area of the circle of radius
// R + S in squares of side S, plus one, an upper bound of the squares taken. Beyond 32 bits
// it cannot be stored: the allocation error.
int32_t tiling_capacity(double r, double s) {
    const double capacity = std::floor((r + s) * ((r + s) * pi) / (s * s) + 1.0);
    if (!(capacity <= static_cast<double>(std::numeric_limits<int32_t>::max()))) throw host_error(msg::no_signal_storage);
    return static_cast<int32_t>(capacity);
}

// Tiles the disc of radius r (m) with squares of side s, rows from negative to positive y and
// within a row from negative to positive x, and places each square with place(rect, xc, yc,
// y_low), y_low being the row's lower edge yc - s*0.5. Returns the squares in build order.
// A rim radius below s/2 holds no square centre: the tiling is empty.
template <typename Place>
std::vector<rect_element> tile_disc(double r, double s, Place place) {
    std::vector<rect_element> rects;
    const int32_t capacity = tiling_capacity(r, s);
    const double first_row_reach = r * r - s * s * 0.25;
    if (first_row_reach < 0.0) return rects;
    try {
        rects.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        throw host_error(msg::no_signal_storage);
    }
    const double m = std::floor((std::sqrt(first_row_reach) - s * 0.5) / s);
    // The loops advance by s from a start inside the circle; the capacity bound keeps r/s
    // small enough that every step moves yc and xc.
    for (double yc = -(m + 0.5) * s; yc <= r; yc += s) {
        const double xr = std::sqrt(r * r - yc * yc);
        const double m2 = std::floor((xr - s * 0.5) / s);
        const double y_low = yc - s * 0.5;
        for (double xc = -(m2 + 0.5) * s; xc <= xr; xc += s) {
            rects.emplace_back();
            rect_element& sq = rects.back();
            place(sq, xc, yc, y_low);
            set_rect_size(sq, s, s);
        }
    }
    return rects;
}

// The single physical element at the origin holding the squares.
std::vector<physical_element> one_element(std::vector<rect_element> rects) {
    std::vector<physical_element> elements(1);
    elements[0].rects = std::move(rects);
    return elements;
}

}  // namespace

void cmd_xdc_piston(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_piston");
    require_args(a, 3, "define piston transducer");
    const double r = finite_scalar_arg(a, 1);
    const double s = finite_scalar_arg(a, 2);
    check_tiling_sizes(r, s);

    std::vector<rect_element> rects = tile_disc(r, s, [s](rect_element& sq, double xc, double, double y_low) {
        set_flat_rect(sq, xc - s * 0.5, y_low, s, s);
    });
    // Focused far out on the axis: practically no focusing delays.
    complete_constructor(st, "Single element piston transducer", one_element(std::move(rects)),
                         point3{0.0, 0.0, 100000.0}, piston_warnings);
}

void cmd_xdc_concave(simulator& st, const command_args& a) {
    debug_message(st, "Defining new transducer. Calling xdc_concave");
    require_args(a, 4, "define concave transducer");
    const double r = finite_scalar_arg(a, 1);
    const double rf = finite_scalar_arg(a, 2);
    const double s = finite_scalar_arg(a, 3);
    check_tiling_sizes(r, s);

    // The piston's squares projected onto the sphere of radius Rf about (0, 0, Rf), which
    // touches z = 0 at the origin.
    std::vector<physical_element> elements = one_element(tile_disc(
        r, s, [s, rf](rect_element& sq, double xc, double yc, double) { set_concave_rect(sq, xc, yc, s, rf); }));
    // A square reaching past the sphere's silhouette (rim radius near or above Rf) has no
    // point on the sphere: its z is undefined.
    if (!geometry_is_finite(elements)) throw host_error(msg::concave_beyond_sphere);
    // Focused at the centre of the sphere, where the bowl focuses geometrically.
    complete_constructor(st, "Single element concave transducer", std::move(elements), point3{0.0, 0.0, rf}, concave_warnings);
}

}  // namespace ekvara
