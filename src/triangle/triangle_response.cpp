// Spatial impulse response of flat triangles. O, the projection of the field point onto the
// triangle's plane, and the triangle's edges form three sub-triangles O-p_i-p_j. With O inside
// they tile the triangle and add. With O outside, the corners are ordered by their angle about
// O, so that p1 lies between the rays to p0 and p2: when p1 faces O (lies between O and the
// edge p0-p2) the sub-triangle over p0-p2 is the triangle plus the two through p1, otherwise
// the two through p1 are the triangle plus the one over p0-p2.
#include "triangle/triangle_response.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "triangle/element_sum.h"
#include "triangle/subtriangle.h"

namespace ekvara {
namespace {

constexpr double two_pi = 2.0 * M_PI;

// A plane rotation (c, s) that turns the vector (u, v) onto the first axis.
struct rotation {
    double c = 1.0;
    double s = 0.0;
};
rotation rotation_onto(double u, double v) {
    const double g = std::sqrt(u * u + v * v);
    if (g == 0.0) return {};
    return {u / g, v / g};
}

double angle_0_2pi(double y, double x) {
    double a = std::atan2(y, x);
    if (a < 0) a += two_pi;
    return a;
}

double normalised(double d) {
    if (d > M_PI) return d - two_pi;
    if (d < -M_PI) return d + two_pi;
    return d;
}

double norm_sq(const point3& p) { return p.x * p.x + p.y * p.y; }

void negate(signal& s) {
    for (int32_t k = 0; k < s.n; ++k) s.data[static_cast<std::size_t>(k)] = -s.data[static_cast<std::size_t>(k)];
}

}  // namespace

plane_frame triangle_to_plane(const tri_element& tri, const point3& P) {
    point3 q[4] = {tri.corners[0], tri.corners[1], tri.corners[2], P};

    // About the y axis: the edge p0-p2 comes into a plane z = const.
    const rotation r1 = rotation_onto(q[2].x - q[0].x, q[2].z - q[0].z);
    const double z0 = -r1.s * q[0].x + r1.c * q[0].z;
    for (point3& v : q) {
        const double x = r1.c * v.x + r1.s * v.z;
        v.z = -r1.s * v.x + r1.c * v.z - z0;
        v.x = x;
    }
    // About the z axis: the edge p0-p2 comes onto a line y = const.
    const rotation r2 = rotation_onto(q[2].x - q[0].x, q[2].y - q[0].y);
    const double y0 = -r2.s * q[0].x + r2.c * q[0].y;
    for (point3& v : q) {
        const double x = r2.c * v.x + r2.s * v.y;
        v.y = -r2.s * v.x + r2.c * v.y - y0;
        v.x = x;
    }
    // About the x axis: p1 comes into z = 0, and with it the whole triangle.
    const rotation r3 = rotation_onto(q[1].y, q[1].z);
    for (point3& v : q) {
        const double y = r3.c * v.y + r3.s * v.z;
        v.z = -r3.s * v.y + r3.c * v.z;
        v.y = y;
    }

    plane_frame f;
    const point3& F = q[3];
    f.h = std::fabs(F.z);
    for (int k = 0; k < 3; ++k) f.p[k] = point3{q[k].x - F.x, q[k].y - F.y, q[k].z};
    return f;
}

bool projection_outside(const point3 p[3]) {
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
    // Q: where the line from O through p1 meets the line p0-p2.
    double qx;
    double qy;
    if (x0 == x2) {
        if (x1 == 0.0) {
            qx = x1;
            qy = y1;
        } else {
            qx = x0;
            qy = x0 * y1 / x1;
        }
    } else {
        const double s = (y0 - y2) / (x0 - x2);
        const double b = y0 - s * x0;
        if (x1 == 0.0) {
            qx = 0.0;
            qy = b;
        } else if (y1 / x1 == s) {
            qx = x1;
            qy = y1;
        } else {
            qx = b / (y1 / x1 - s);
            qy = qx * y1 / x1;
        }
    }
    // Q off the segment p0-p2: the line through O and p1 passes the triangle's far edge.
    if (x0 < x2) {
        if (qx > x2 || qx < x0) return true;
    } else if (x0 > x2) {
        if (qx < x2 || qx > x0) return true;
    } else if (y0 < y2) {
        if (qy < y0 || qy > y2) return true;
    } else if (qy > y0 || qy < y2) {
        return true;
    }
    // p1 and Q on the same side of O.
    if ((x1 >= 0) == (qx >= 0) && (y1 >= 0) == (qy >= 0)) return true;
    // O between p1 and Q, or beyond p1.
    return qx * qx + qy * qy > (x1 - qx) * (x1 - qx) + (y1 - qy) * (y1 - qy);
}

void order_corners_by_angle(point3 p[3]) {
    const double a0 = angle_0_2pi(p[0].y, p[0].x);
    const double a1 = angle_0_2pi(p[1].y, p[1].x);
    const double a2 = angle_0_2pi(p[2].y, p[2].x);
    const double d01 = normalised(a1 - a0);
    if (d01 > 0) {
        const double d12 = normalised(a2 - a1);
        if (d12 >= 0) return;
        if (-d12 >= d01)
            std::swap(p[0], p[1]);
        else
            std::swap(p[1], p[2]);
    } else {
        const double d02 = normalised(a2 - a0);
        if (d02 > 0)
            std::swap(p[0], p[1]);
        else if (d02 > d01)
            std::swap(p[1], p[2]);
    }
}

bool corner_in_front(const point3 p[3]) {
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
    if (x0 == x2) return x1 <= 0 ? x1 > x0 : x1 < x0;
    const double s = (y2 - y0) / (x2 - x0);
    // A middle corner at O itself is in front: the two sub-triangles through it are empty
    // and the one over p0-p2 is the whole triangle, which must add.
    if (x1 == 0.0 && y1 == 0.0) return true;
    // A ray along the y axis (x1 = 0) has no slope y1/x1: it meets the line p0-p2 at
    // y = y0 - s x0, compared along y.
    if (x1 == 0.0) {
        const double Y = y0 - s * x0;
        return y1 < 0 ? Y < y1 : Y > y1;
    }
    // X: where the ray from O through p1 meets the line p0-p2.
    const double X = (y0 - s * x0) / (y1 / x1 - s);
    return x1 < 0 ? X < x1 : X > x1;
}

double triangle_start_time(const sim_state& st, double h, const point3 p[3], bool front,
                           bool outside, double t_d) {
    // R: the distance from the field point to the triangle's nearest point.
    double R;
    if (!outside) {
        R = h;
    } else if (front) {
        double nearest = norm_sq(p[0]);
        if (norm_sq(p[1]) < nearest) nearest = norm_sq(p[1]);
        if (norm_sq(p[2]) < nearest) nearest = norm_sq(p[2]);
        R = std::sqrt(h * h + nearest);
    } else {
        // The foot F of the perpendicular from O on the line p0-p2, and the nearer end E.
        const double x0 = p[0].x, y0 = p[0].y, x2 = p[2].x, y2 = p[2].y;
        double fx;
        double fy;
        bool on_segment;
        if (x0 == x2) {
            fx = x0;
            fy = 0.0;
            on_segment = (y0 >= 0) != (y2 >= 0);
        } else {
            const double phi = angle_0_2pi(y2 - y0, x2 - x0);
            double normal = phi + M_PI / 2;
            while (normal > two_pi) normal -= two_pi;
            while (normal < -two_pi) normal += two_pi;
            const double m = std::tan(normal);
            const double s = (y2 - y0) / (x2 - x0);
            const double b = y0 - s * x0;
            fx = b / (m - s);
            fy = m * fx;
            on_segment = x0 < x2 ? x0 <= fx && fx <= x2 : x2 <= fx && fx <= x0;
        }
        const double e_sq = norm_sq(p[0]) <= norm_sq(p[2]) ? norm_sq(p[0]) : norm_sq(p[2]);
        const double f_sq = fx * fx + fy * fy;
        R = std::sqrt(h * h + (on_segment && f_sq < e_sq ? f_sq : e_sq));
    }
    const double fs = st.fs;
    const double Ts = 1 / fs;
    return (std::floor((R / st.c - Ts + t_d) * fs - 1) - std::floor(t_d * fs - 1)) / fs;
}

signal_ptr triangle_response(sim_state& st, const point3& P, const tri_element& tri, double element_delay) {
    plane_frame f = triangle_to_plane(tri, P);
    const bool outside = projection_outside(f.p);
    if (outside) order_corners_by_angle(f.p);
    const bool front = corner_in_front(f.p);

    const double t_d = element_delay + tri.delay;
    const double shift = std::floor(t_d * st.fs);
    const double t_start = triangle_start_time(st, f.h, f.p, front, outside, t_d);
    if (!fits_int32(shift) || !std::isfinite(t_start)) throw host_error(msg::index_out_of_range);
    // The response lasts until the arrival from the farthest corner. A response longer than
    // 32-bit sample indices reach is refused here, before any sub-triangle is integrated: the
    // sub-triangles cannot always tell it themselves, since against a corner that far the
    // offsets of the others can vanish in the plane frame and leave the two sub-triangles at
    // it looking empty, which would drop the corner from the result.
    const double far_sq = std::max({norm_sq(f.p[0]), norm_sq(f.p[1]), norm_sq(f.p[2])});
    const double t_end = std::sqrt(far_sq + f.h * f.h) / st.c;
    if (!fits_int32(std::floor((t_end - t_start) * st.fs) + 3)) throw host_error(msg::index_out_of_range);

    // The storage of all three sub-triangles is had before any of them is integrated.
    subtriangle_plan p01 = plan_subtriangle(st, f.h, f.p, 0, 1, t_start);
    subtriangle_plan p12 = plan_subtriangle(st, f.h, f.p, 1, 2, t_start);
    subtriangle_plan p02 = plan_subtriangle(st, f.h, f.p, 0, 2, t_start);
    signal_ptr e01 = integrate_subtriangle(st, std::move(p01));
    signal_ptr e12 = integrate_subtriangle(st, std::move(p12));
    signal_ptr e02 = integrate_subtriangle(st, std::move(p02));
    if (outside) {
        // The sub-triangle over p0-p2 minus the two over the edges at p1 when p1 faces O, and
        // the other way round when it faces away.
        if (front) {
            negate(*e01);
            negate(*e12);
        } else {
            negate(*e02);
        }
    }
    signal_ptr sum = add_signal(st, std::move(e02), *e12);
    e12.reset();
    sum = add_signal(st, std::move(sum), *e01);
    e01.reset();

    // Only the whole samples of the delay move the response; its grid already starts at t_start.
    const int64_t start = int64_t{sum->start} + static_cast<int64_t>(shift);
    if (!fits_int32(static_cast<double>(start))) throw host_error(msg::index_out_of_range);
    sum->start = static_cast<int32_t>(start);
    for (int32_t k = 0; k < sum->n; ++k) sum->data[static_cast<std::size_t>(k)] *= tri.apodization;
    return sum;
}

signal_ptr triangle_aperture_response(sim_state& st, const aperture& ap, const point3& P,
                                      const std::vector<double>& delays, const std::vector<double>& apods) {
    return element_kind_sum(
        st, ap, P, delays, apods, [](const physical_element& pe) -> const std::vector<tri_element>& { return pe.tris; },
        [&](const tri_element& tri, double delay) { return triangle_response(st, P, tri, delay); });
}

}  // namespace ekvara
