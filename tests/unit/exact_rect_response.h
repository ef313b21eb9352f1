// The exact spatial impulse response of a flat rectangle, from geometry alone, for checking
// the simulator against: at time t the wave from the baffled rectangle reaches P from the
// circle of radius rho = sqrt((ct)^2 - z^2) about P's foot in the rectangle's plane, and
// h(t) = c / (2 pi) times the angle of that circle's arc that lies on the rectangle.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace ekvara::testing {

// A rectangle [x0, x1] x [y0, y1] in the plane z = 0.
struct flat_box {
    double x0, x1, y0, y1;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Angle (rad) of the circle of radius rho about (px, py) that lies on the rectangle. The arc
// is split at every crossing with the four edge lines; each piece is wholly on or off the
// rectangle, which its midpoint tells.
inline double arc_angle_on(const flat_box& b, double px, double py, double rho) {
    if (rho <= 0) return b.contains(px, py) ? 2 * M_PI : 0.0;
    std::vector<double> angles;
    auto cross = [&](double offset, double phase) {
        if (std::fabs(offset) >= rho) return;
        const double a = std::acos(offset / rho);
        for (double th : {phase + a, phase - a}) angles.push_back(std::fmod(th + 4 * M_PI, 2 * M_PI));
    };
    cross(b.x0 - px, 0.0);
    cross(b.x1 - px, 0.0);
    cross(b.y0 - py, M_PI / 2);
    cross(b.y1 - py, M_PI / 2);
    if (angles.empty()) return b.contains(px + rho, py) ? 2 * M_PI : 0.0;
    std::sort(angles.begin(), angles.end());
    angles.push_back(angles.front() + 2 * M_PI);
    double on = 0.0;
    for (std::size_t k = 0; k + 1 < angles.size(); ++k) {
        const double mid = 0.5 * (angles[k] + angles[k + 1]);
        if (b.contains(px + rho * std::cos(mid), py + rho * std::sin(mid))) on += angles[k + 1] - angles[k];
    }
    return on;
}

// h(t) of the rectangle at (px, py, pz), in m/s.
inline double exact_rect_response(const flat_box& b, double px, double py, double pz, double c, double t) {
    const double ct = c * t;
    if (ct * ct <= pz * pz) return 0.0;
    return c / (2 * M_PI) * arc_angle_on(b, px, py, std::sqrt(ct * ct - pz * pz));
}

// Means of h over the sampling intervals that end at the grid times (first + j) / fs,
// j = 0 ... n - 1, by the midpoint rule with `steps` points per interval. The response jumps
// only when the wave first arrives (from nothing to a whole circle, or half of one on an
// edge), so the interval holding that time is split there and the rule meets smooth pieces.
inline std::vector<double> exact_rect_means(const flat_box& b, double px, double py, double pz, double c,
                                            double fs, long long first, std::size_t n, int steps = 200) {
    const double dx = std::max({b.x0 - px, 0.0, px - b.x1}), dy = std::max({b.y0 - py, 0.0, py - b.y1});
    const double t_first = std::sqrt(dx * dx + dy * dy + pz * pz) / c;
    auto mean_over = [&](double t0, double t1) {
        double sum = 0.0;
        for (int s = 0; s < steps; ++s) sum += exact_rect_response(b, px, py, pz, c, t0 + (s + 0.5) * (t1 - t0) / steps);
        return sum / steps;
    };
    std::vector<double> m(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const double t_end = static_cast<double>(first + static_cast<long long>(j)) / fs;
        const double t_start = t_end - 1 / fs;
        if (t_first > t_start && t_first < t_end)
            m[j] = (mean_over(t_start, t_first) * (t_first - t_start) + mean_over(t_first, t_end) * (t_end - t_first)) * fs;
        else
            m[j] = mean_over(t_start, t_end);
    }
    return m;
}

}  // namespace ekvara::testing
