// Neville extrapolation and the report of an integral without a convergent estimate.
#include "triangle/romberg.h"

#include "base/print.h"

namespace ekvara {

polint_result polint(const sim_state& st, const double* xa, const double* ya, int n, double x) {
    // The tables of Neville's scheme are single precision: each correction carries about
    // seven digits, well inside the thousandth the driver asks for.
    float c[9];
    float d[9];
    int nearest = 0;
    float dif = static_cast<float>(std::fabs(x - xa[0]));
    for (int i = 0; i < n; ++i) {
        const float dift = static_cast<float>(std::fabs(x - xa[i]));
        if (dift < dif) {
            nearest = i;
            dif = dift;
        }
        c[i] = static_cast<float>(ya[i]);
        d[i] = static_cast<float>(ya[i]);
    }
    // The tableau is walked from the nearest point; `ns` counts the points left of the path,
    // so c[ns] is the step down to the right and d[ns - 1] the step up to the left.
    double y = ya[nearest];
    int ns = nearest;
    double dy = 0.0;
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i < n - m; ++i) {
            const float ho = static_cast<float>(xa[i] - x);
            const float hp = static_cast<float>(xa[i + m] - x);
            const float w = c[i + 1] - d[i];
            float den = ho - hp;
            // Distinct abscissae never give a zero denominator.
            if (den == 0.0f) {
                host_printf(st, "Error in routine POLINT\n");
                return {y, dy};
            }
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        if (2 * ns < n - m) {
            dy = c[ns];
        } else {
            dy = d[ns - 1];
            --ns;
        }
        y += dy;
    }
    return {y, dy};
}

void report_no_convergence(const sim_state& st, romberg_variant v, double a, double b,
                           double last_step, double ss, double dss) {
    if (v == romberg_variant::triangle)
        host_printf(st, "Not possible to find convergent integral for triangles \n");
    else
        host_printf(st, "Not possible to find convergent integral \n");
    host_printf(st, "Returning after %d iterations \n", 16);
    host_printf(st, "Times are %e to %e \n", a, b);
    const double d = b - a;
    host_printf(st, "Time difference %e corresponding to %e \n", d, 1 / d);
    host_printf(st, "Step length in integration is %e, corresponding to fs= %e Hz \n", last_step,
                1 / last_step);
    host_printf(st, "Sum is %e \n", ss);
    host_printf(st, "Accuracy is %e \n", std::fabs(dss) / std::fabs(ss));
    host_printf(st, "Polynomial order %d \n", 9);
}

}  // namespace ekvara
