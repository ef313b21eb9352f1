// Crossing angles of the expanding circle with the bounding lines of an element, and the
// total angle of the arcs that lie inside it.
#include "lines/line_solution.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/host.h"
#include "base/messages.h"
#include "lines/bounding_lines.h"

namespace ekvara {
namespace {

constexpr double pi = M_PI;
constexpr double two_pi = 2.0 * M_PI;

double arrival_time(double h, double dx, double dy, double c) { return std::sqrt(h * h + dx * dx + dy * dy) / c; }

// Ascending order of the first n angles, each carrying its entry along; equal angles keep
// their order. The lists are short (two entries per bounding line).
void sort_angles(line_solution& sol, int32_t n) {
    for (int32_t k = 1; k < n; ++k) {
        const double angle = sol.angles[k];
        const int32_t entry = sol.order[k];
        int32_t j = k;
        for (; j > 0 && sol.angles[j - 1] > angle; --j) {
            sol.angles[j] = sol.angles[j - 1];
            sol.order[j] = sol.order[j - 1];
        }
        sol.angles[j] = angle;
        sol.order[j] = entry;
    }
}

// Whether the point of the circle at `angle` lies in the element: decides an arc by its
// midpoint.
bool arc_point_inside(const line_element& el, const line_solution& sol, double angle) {
    return point_inside_exact(el, sol.x0 + sol.radius * std::cos(angle), sol.y0 + sol.radius * std::sin(angle)) != 0;
}

// Appends angle k of the list at write position w (w <= k: the list is cut down in place).
void keep_angle(line_solution& sol, int32_t& w, double angle, int32_t entry) {
    sol.angles[w] = angle;
    sol.order[w] = entry;
    ++w;
}

}  // namespace

void setup_crossing_entries(const line_element& el, line_solution& sol, double x0, double y0, double h) {
    const std::size_t n_entries = 2 * el.lines.size();
    // One place more than two per line: a rebuild that keeps both the wrap arc and the arc
    // before the last angle lists the last angle twice.
    sol.angles.assign(n_entries + 1, 0.0);
    sol.order.assign(n_entries + 1, 0);
    sol.entries.resize(n_entries);
    for (std::size_t j = 0; j < n_entries; ++j) {
        const bounding_line& L = el.lines[j / 2];
        crossing_entry& e = sol.entries[j];
        e.line = static_cast<int32_t>(j / 2);
        e.side = static_cast<int16_t>(j % 2);
        e.include_forward = 0;
        if (L.vertical) {
            // x = x1: u is the y of the crossing, (u - y0)^2 + (x1 - x0)^2 = rho^2.
            e.four_a = 4.0;
            e.inv_two_a = 1.0 / 2.0;
            e.b = -2.0 * y0;
            e.c0 = y0 * y0 + (L.x1 - x0) * (L.x1 - x0);
        } else {
            // y = a x + b: u is the x of the crossing, (u - x0)^2 + (a u + b - y0)^2 = rho^2.
            e.four_a = 4.0 * L.slope_sq1;
            e.inv_two_a = 1.0 / (2.0 * L.slope_sq1);
            e.b = 2.0 * L.slope * (L.intersection - y0) - 2.0 * x0;
            e.c0 = (y0 - L.intersection) * (y0 - L.intersection) + x0 * x0;
        }
        e.b_sq = e.b * e.b;
        sol.order[j] = static_cast<int32_t>(j);
    }
    sol.n_angles = 0;
    sol.x0 = x0;
    sol.y0 = y0;
    sol.h = h;
}

void build_solution(const sim_state& st, const line_element& el, double x0, double y0, double h,
                    line_solution& sol) {
    const double c = st.c;
    sol.times.clear();
    // The circle passes a corner of the element.
    for (const point3& p : el.crossings) sol.times.push_back(arrival_time(h, p.x - x0, p.y - y0, c));
    // The circle touches a bounding line where the perpendicular from the projection meets it.
    for (const bounding_line& L : el.lines) {
        double fx;
        double fy;
        if (L.vertical) {
            fx = L.x1;
            fy = y0;
        } else {
            fx = (x0 + (y0 - L.intersection) * L.slope) / L.slope_sq1;
            fy = L.intersection + L.slope * fx;
        }
        if (point_inside_exact(el, fx, fy)) sol.times.push_back(arrival_time(h, fx - x0, fy - y0, c));
    }
    // The first arrival, straight down onto the element.
    if (point_inside_exact(el, x0, y0)) sol.times.push_back(std::fabs(h) / c);
    for (double t : sol.times)
        if (!std::isfinite(t)) throw host_error(msg::index_out_of_range);
    std::sort(sol.times.begin(), sol.times.end());
    setup_crossing_entries(el, sol, x0, y0, h);
    sol.c = c;
}

void find_angles(const line_element& el, line_solution& sol, bool& rebuild) {
    const int32_t n_entries = static_cast<int32_t>(sol.entries.size());
    for (;;) {
        if (rebuild) {
            for (int32_t j = 0; j < n_entries; ++j) sol.order[j] = j;
            sol.n_angles = n_entries;
        }
        int32_t count = 0;
        bool wrapped = false;
        for (int32_t p = 0; p < sol.n_angles; ++p) {
            const int32_t entry = sol.order[p];
            const crossing_entry& e = sol.entries[entry];
            const bounding_line& L = el.lines[static_cast<std::size_t>(e.line)];
            const double D = e.b_sq - (e.c0 - sol.radius_sq) * e.four_a;
            if (D < 0) continue;  // the circle does not reach this line
            const double s = std::sqrt(D);
            const double u = e.side ? (s - e.b) * e.inv_two_a : (-e.b - s) * e.inv_two_a;
            if (L.vertical) {
                sol.angles[count] = std::atan2(u - sol.y0, L.x1 - sol.x0);
                if (rebuild) sol.order[count] = entry;
                ++count;
                continue;
            }
            const double angle = std::atan2(L.slope * u + L.intersection - sol.y0, u - sol.x0);
            if (!rebuild) {
                // An angle that has passed the direction 0 since the last evaluation changes
                // the order of the list: rebuild it.
                const double stored = sol.angles[count];
                if ((angle < 0 && stored < pi) || (angle > 0 && stored > pi)) {
                    wrapped = true;
                    break;
                }
            }
            sol.angles[count] = angle;
            sol.order[count] = entry;
            ++count;
        }
        if (wrapped) {
            rebuild = true;
            continue;
        }
        for (int32_t k = 0; k < count; ++k)
            if (sol.angles[k] < 0) sol.angles[k] = sol.angles[k] + two_pi;
        sol.n_angles = count;
        if (rebuild && count > 0) sort_angles(sol, count);
        return;
    }
}

double sum_solution(const line_element& el, line_solution& sol, double t, bool rebuild) {
    const double ct = sol.c * t;
    sol.radius_sq = ct * ct - sol.h * sol.h;
    sol.radius = std::sqrt(sol.radius_sq);
    find_angles(el, sol, rebuild);

    const int32_t n = sol.n_angles;
    // The circle crosses no line: it lies wholly inside or wholly outside the element.
    if (n == 0) return point_inside_exact(el, sol.x0, sol.y0) ? two_pi : 0.0;

    std::vector<double>& angles = sol.angles;
    std::vector<int32_t>& order = sol.order;
    std::vector<crossing_entry>& entries = sol.entries;
    if (!rebuild) {
        double sum = 0.0;
        int32_t k = 0;
        if (entries[order[n - 1]].include_forward) {
            sum = angles[0] + two_pi - angles[n - 1];
            k = 1;
        }
        for (; k < n - 1; ++k)
            if (entries[order[k]].include_forward) sum = sum + angles[k + 1] - angles[k];
        return sum;
    }

    // Rebuild: decide every arc by its midpoint, flag the inside arcs at their first angle, and
    // keep only the angles that bound inside arcs.
    for (int32_t k = 0; k < n - 1; ++k) entries[order[k]].include_forward = 0;
    const double first_angle = angles[0];
    const double last_angle = angles[n - 1];
    const int32_t last_entry = order[n - 1];
    double sum = 0.0;
    int32_t w = 0;      // next write position of the kept list
    int32_t count = 0;  // length of the kept list
    int32_t k = 0;
    // The arc from the last angle across the direction 0 to the first one.
    const bool wrap_inside = arc_point_inside(el, sol, (first_angle + last_angle) / 2 + pi);
    if (wrap_inside) {
        sum = first_angle + two_pi - last_angle;
        w = 1;  // angle 0 stays at position 0; the last place is kept for the last angle
        count = 2;
        k = 1;
    } else {
        entries[last_entry].include_forward = 0;
    }
    bool previous_inside = false;
    for (; k < n - 1; ++k) {
        const double a_k = angles[k];
        const double a_next = angles[k + 1];
        const int32_t e_k = order[k];
        const int32_t e_next = order[k + 1];
        if (!arc_point_inside(el, sol, (a_k + a_next) / 2)) {
            entries[e_k].include_forward = 0;
            previous_inside = false;
            continue;
        }
        sum = sum + a_next - a_k;
        entries[e_k].include_forward = 1;
        if (previous_inside) {
            keep_angle(sol, w, a_next, e_next);
            count += 1;
        } else {
            keep_angle(sol, w, a_k, e_k);
            keep_angle(sol, w, a_next, e_next);
            count += 2;
        }
        previous_inside = true;
    }
    if (wrap_inside) {
        entries[last_entry].include_forward = 1;
        angles[count - 1] = last_angle;
        order[count - 1] = last_entry;
    }
    sol.n_angles = count;
    return sum;
}

}  // namespace ekvara
