// An independent reference for the spatial impulse response of a flat convex polygon in the
// plane z = 0: at time t the field point (x, y, z) hears c/(2 pi) times the angle of the arc
// of radius rho = sqrt((c t)^2 - z^2) about its projection that lies inside the polygon. The
// arc is found from the circle's crossings with the edges and midpoint tests; the mean over a
// sample interval by adaptive Simpson quadrature in time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/point3.h"

namespace ekvara::testing {

struct polygon_2d {
    std::vector<double> x;  // corners in order (either orientation), m
    std::vector<double> y;
};

// True when (px, py) lies inside the convex polygon (on an edge counts as inside).
inline bool inside_convex(const polygon_2d& p, double px, double py) {
    const std::size_t n = p.x.size();
    int sign = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t l = (k + 1) % n;
        const double cross = (p.x[l] - p.x[k]) * (py - p.y[k]) - (p.y[l] - p.y[k]) * (px - p.x[k]);
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return true;
}

// The angle (rad) of the circle of radius rho about (ox, oy) inside the polygon.
inline double arc_inside(const polygon_2d& p, double ox, double oy, double rho) {
    if (rho <= 0) return 0.0;
    std::vector<double> angles;
    const std::size_t n = p.x.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t l = (k + 1) % n;
        // |A + u (B - A) - O|^2 = rho^2 for u in [0, 1].
        const double dx = p.x[l] - p.x[k], dy = p.y[l] - p.y[k];
        const double fx = p.x[k] - ox, fy = p.y[k] - oy;
        const double a = dx * dx + dy * dy;
        const double b = 2 * (fx * dx + fy * dy);
        const double c = fx * fx + fy * fy - rho * rho;
        const double disc = b * b - 4 * a * c;
        if (disc < 0) continue;
        for (double u : {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)})
            if (u >= 0 && u <= 1) angles.push_back(std::atan2(fy + u * dy, fx + u * dx));
    }
    const double two_pi = 2 * M_PI;
    if (angles.empty()) return inside_convex(p, ox + rho, oy) ? two_pi : 0.0;
    std::sort(angles.begin(), angles.end());
    double inside = 0.0;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        const double a0 = angles[k];
        const double a1 = k + 1 < angles.size() ? angles[k + 1] : angles[0] + two_pi;
        const double mid = 0.5 * (a0 + a1);
        if (a1 > a0 && inside_convex(p, ox + rho * std::cos(mid), oy + rho * std::sin(mid))) inside += a1 - a0;
    }
    return inside;
}

// The response c/(2 pi) * arc angle at time t (s).
inline double polygon_response(const polygon_2d& p, const point3& P, double c, double t) {
    const double ct = c * t;
    const double rho_sq = ct * ct - P.z * P.z;
    if (rho_sq <= 0) return 0.0;
    return c / (2 * M_PI) * arc_inside(p, P.x, P.y, std::sqrt(rho_sq));
}

template <typename F>
double adaptive_simpson(const F& f, double a, double b, double fa, double fm, double fb, double whole,
                        double tol, int depth) {
    const double m = 0.5 * (a + b);
    const double lm = 0.5 * (a + m), rm = 0.5 * (m + b);
    const double flm = f(lm), frm = f(rm);
    const double left = (m - a) / 6 * (fa + 4 * flm + fm);
    const double right = (b - m) / 6 * (fm + 4 * frm + fb);
    if (depth <= 0 || std::fabs(left + right - whole) <= 15 * tol) return left + right + (left + right - whole) / 15;
    return adaptive_simpson(f, a, m, fa, flm, fm, left, tol / 2, depth - 1) +
           adaptive_simpson(f, m, b, fm, frm, fb, right, tol / 2, depth - 1);
}

// The mean of the response over [t0, t1], to an absolute accuracy of about tol (m/s).
inline double polygon_mean(const polygon_2d& p, const point3& P, double c, double t0, double t1, double tol) {
    auto f = [&](double t) { return polygon_response(p, P, c, t); };
    // Started on sixteen pieces so that a narrow feature cannot hide between the first points.
    double sum = 0.0;
    const int pieces = 16;
    for (int k = 0; k < pieces; ++k) {
        const double a = t0 + (t1 - t0) * k / pieces, b = t0 + (t1 - t0) * (k + 1) / pieces;
        const double fa = f(a), fm = f(0.5 * (a + b)), fb = f(b);
        sum += adaptive_simpson(f, a, b, fa, fm, fb, (b - a) / 6 * (fa + 4 * fm + fb), tol * (t1 - t0) / pieces, 40);
    }
    return sum / (t1 - t0);
}

// Sample means on the global grid, sample k the mean over [(k - 1/2) Ts, (k + 1/2) Ts], for
// k = first ... first + count - 1.
inline std::vector<double> polygon_sample_means(const polygon_2d& p, const point3& P, double c, double fs,
                                                int64_t first, int64_t count, double tol) {
    std::vector<double> out;
    for (int64_t k = first; k < first + count; ++k)
        out.push_back(polygon_mean(p, P, c, (static_cast<double>(k) - 0.5) / fs, (static_cast<double>(k) + 0.5) / fs, tol));
    return out;
}

// The samples whose intervals hold a breakpoint of the response at P, and the sample after
// each: the arrival from the projection (when it lies inside), from every corner, and from the
// foot of the perpendicular onto every edge that the foot lies on; `edges` lists the edges as
// corner pairs.
inline std::vector<int64_t> breakpoint_samples(const polygon_2d& p, const std::vector<std::pair<int, int>>& edges,
                                               const point3& P, double c, double fs) {
    std::vector<double> d;  // in-plane distances of the breakpoints
    if (inside_convex(p, P.x, P.y)) d.push_back(0.0);
    for (std::size_t k = 0; k < p.x.size(); ++k) d.push_back(std::hypot(p.x[k] - P.x, p.y[k] - P.y));
    for (const auto& [i, j] : edges) {
        const double dx = p.x[j] - p.x[i], dy = p.y[j] - p.y[i];
        const double u = ((P.x - p.x[i]) * dx + (P.y - p.y[i]) * dy) / (dx * dx + dy * dy);
        if (u >= 0 && u <= 1) d.push_back(std::hypot(p.x[i] + u * dx - P.x, p.y[i] + u * dy - P.y));
    }
    std::vector<int64_t> k;
    for (double r : d) {
        const int64_t at = static_cast<int64_t>(std::floor(std::sqrt(P.z * P.z + r * r) / c * fs + 0.5));
        k.push_back(at);
        k.push_back(at + 1);
    }
    return k;
}

}  // namespace ekvara::testing
