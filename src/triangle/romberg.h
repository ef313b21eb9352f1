// Romberg integration of an angle over short time intervals: trapezoid sums with halved
// steps, extrapolated to step zero by Neville's scheme. The sub-triangle response integrates
// the angle at which one edge cuts the arc of the expanding circle; the line-element
// response integrates the total inside angle of an element. Both call the same driver; the
// variant chooses the evaluation order of the first stage, the acceptance test and the
// first line of the report on non-convergence.
#pragma once

#include <cmath>

#include "base/sim_state.h"

namespace ekvara {

enum class romberg_variant { triangle, line };

// Value of the interpolating polynomial through (xa[k], ya[k]), k < n (n <= 9), at x, and the
// last correction as its error estimate. The working tables and every difference are kept in
// single precision; the value is accumulated in double from ya of the nearest abscissa.
struct polint_result {
    double y;
    double dy;
};
polint_result polint(const sim_state& st, const double* xa, const double* ya, int n, double x);

struct romberg_result {
    double value;    // s * rad
    bool converged;  // false after the report of non-convergence (value: the last estimate)
};

// Prints the report of an integral that found no convergent estimate: lines 1 to 8 through
// the host's print channel, whatever the quiet option says. The line variant's caller adds
// its own listing of the geometry afterwards.
void report_no_convergence(const sim_state& st, romberg_variant v, double a, double b,
                           double last_step, double ss, double dss);

// The integral over [a, b] (s) of f(t, rebuild), an angle in radians. `rebuild` asks a
// line-element integrand to rebuild its list of arcs (its discontinuity mode); the triangle
// variant always passes false and ignores `discontinuity`. Intervals shorter than 1/20 of a
// sample period take one trapezoid. Otherwise the trapezoid sequence is rebuilt for every
// polynomial order 2 ... 9 over stages 1 ... 15 until the extrapolation's last correction is
// below a thousandth of its value (strictly for triangles, or equal for lines).
template <typename integrand>
romberg_result romberg_integral(const sim_state& st, romberg_variant v, integrand&& f, double a,
                                double b, bool discontinuity = false) {
    constexpr int max_stage = 15;
    constexpr int max_order = 9;
    const bool line = v == romberg_variant::line;
    const double d = b - a;

    if (d < 0.05 / st.fs) {
        double fa;
        double fb;
        if (line) {
            f((a + b) / 2, discontinuity);
            fa = f(a, false);
            fb = f(b, discontinuity);
        } else {
            fa = f(a, false);
            fb = f(b, false);
        }
        return {0.5 * d * (fa + fb), true};
    }

    double h[max_stage + 2];
    double s[max_stage + 2];
    double ss = 0.0;
    double dss = 0.0;
    double step = d;
    for (int order = 2; order <= max_order; ++order) {
        h[1] = 1.0;
        double sum_s = 0.0;
        for (int j = 1; j <= max_stage; ++j) {
            if (j == 1) {
                double fa;
                double fb;
                if (line && discontinuity) {
                    f((a + b) / 2, true);
                    fb = f(b, false);
                    fa = f(a, false);
                    f((a + b) / 2, true);
                } else if (line) {
                    fb = f(b, false);
                    fa = f(a, false);
                } else {
                    fa = f(a, false);
                    fb = f(b, false);
                }
                sum_s = 0.5 * d * (fa + fb);
            } else {
                // The new points of this stage lie midway between those of the last one.
                const int points = 1 << (j - 2);
                const double tnm = points;
                step = d / tnm;
                double x = a + 0.5 * step;
                double sigma = 0.0;
                for (int k = 0; k < points; ++k) {
                    sigma += f(x, false);
                    x += step;
                }
                sum_s = 0.5 * (sum_s + d * sigma / tnm);
            }
            s[j] = sum_s;
            if (j >= order) {
                const polint_result p = polint(st, &h[j - order + 1], &s[j - order + 1], order, 0.0);
                ss = p.y;
                dss = p.dy;
                const bool accepted = line ? std::fabs(dss) <= 0.001 * std::fabs(ss)
                                           : std::fabs(dss) < 0.001 * std::fabs(ss);
                if (accepted) return {ss, true};
            }
            s[j + 1] = s[j];
            h[j + 1] = 0.25 * h[j];
        }
    }
    report_no_convergence(st, v, a, b, step, ss, dss);
    return {ss, false};
}

}  // namespace ekvara
