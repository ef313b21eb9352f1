// Bounding lines of a flat region, the side of each line the region lies on, and the corners
// of the region as crossings of its lines.
#include "lines/bounding_lines.h"

#include <cmath>
#include <cstddef>

#include "base/print.h"

namespace ekvara {
namespace {

// The side test of one line. A vertical line accepts x <= x1 when the element lies to its
// left, x >= x1 when to its right; a non-vertical line y >= l when the element lies above it,
// y <= l when below, and with a tolerance also points within `tolerance` of the line.
bool accepted_by(const bounding_line& b, double x, double y, bool with_tolerance) {
    if (b.vertical) return b.above_or_left ? x <= b.x1 : x >= b.x1;
    const double l = b.slope * x + b.intersection;
    if (with_tolerance && std::fabs(y - l) < 1e-8) return true;
    return b.above_or_left ? y >= l : y <= l;
}

int inside(const line_element& el, double x, double y, bool with_tolerance) {
    for (const bounding_line& b : el.lines)
        if (!accepted_by(b, x, y, with_tolerance)) return 0;
    return 1;
}

}  // namespace

void make_bounding_line(line_element& el, int32_t index, const point3& P, const point3& Q, const point3& R) {
    bounding_line& b = el.lines[static_cast<std::size_t>(index)];
    if (same_to_rounding(P.x, Q.x)) {
        b.slope = vertical_slope;
        b.vertical = 1;
        b.x1 = P.x;
        b.above_or_left = P.x > R.x ? 1 : 0;
    } else {
        b.slope = (P.y - Q.y) / (P.x - Q.x);
        b.vertical = 0;
        b.intersection = P.y - b.slope * P.x;
        b.slope_sq1 = b.slope * b.slope + 1;
        b.above_or_left = b.slope * R.x + b.intersection < R.y ? 1 : 0;
    }
}

int point_inside_element(const line_element& el, double x, double y) { return inside(el, x, y, true); }

int point_inside_exact(const line_element& el, double x, double y) { return inside(el, x, y, false); }

void find_crossings(const sim_state& st, line_element& el) {
    el.crossings.clear();
    const std::size_t n = el.lines.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const bounding_line& li = el.lines[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const bounding_line& lj = el.lines[j];
            double x = 0.0;
            double y = 0.0;
            if (!li.vertical && !lj.vertical) {
                if (same_to_rounding(li.slope, lj.slope)) continue;  // parallel
                x = (li.intersection - lj.intersection) / (lj.slope - li.slope);
                y = li.slope * x + li.intersection;
            } else if (!li.vertical) {
                x = lj.x1;
                y = li.slope * x + li.intersection;
            } else if (!lj.vertical) {
                x = li.x1;
                y = lj.slope * x + lj.intersection;
            } else {
                continue;  // two vertical lines never cross
            }
            if (point_inside_element(el, x, y)) el.crossings.push_back(point3{x, y, 0.0});
        }
    }
    if (el.crossings.size() < 4) host_printf(st, "Internal error. Number of crossings is less than 4. Press RETURN: ");
}

}  // namespace ekvara
