// Sub-triangle response. The running integral Phi of the arc angle is accumulated from the
// arrival at O on, split exactly at the arrival times of the corners and of the foot of the
// perpendicular onto the edge, so that each piece is smooth: in closed form while the whole
// arc lies inside, by integration of the crossing angle while the edge cuts it.
#include "triangle/subtriangle.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/convert.h"
#include "base/host.h"
#include "base/messages.h"
#include "base/print.h"
#include "triangle/romberg.h"

namespace ekvara {
namespace {

constexpr double inv_two_pi = 0.15915494309189535;
constexpr double two_pi = 2.0 * M_PI;

double angle_0_2pi(double y, double x) {
    double a = std::atan2(y, x);
    if (a < 0) a += two_pi;
    return a;
}

// The pieces of the running integral, named by the arc that lies inside the sub-triangle.
enum class phase {
    whole,         // the whole arc of angle theta
    less_phi3,     // from the crossing with x = bx to theta
    less_phi1,     // from crossing 1 to theta
    phi1,          // from 0 to crossing 1
    less_between,  // the whole arc less the part between the two crossings
    less_phi2,     // from crossing 2 to theta
};

struct phase_span {
    phase p;
    double end;  // s
};

// The phases after the arrival at O, each up to its end time, in the order the circle meets
// the corners and the foot.
int phases_of(const subtriangle_case& k, phase_span out[3]) {
    switch (k.kind) {
        case 0:
            out[0] = {phase::whole, k.ta};
            out[1] = {phase::less_phi3, k.tb};
            return 2;
        case 1:
            out[0] = {phase::whole, k.tb};
            out[1] = {phase::phi1, k.ta};
            return 2;
        case 2:
            out[0] = {phase::whole, k.ta};
            out[1] = {phase::less_phi1, k.tb};
            return 2;
        case 3:
            out[0] = {phase::whole, k.tp};
            out[1] = {phase::less_between, k.tb};
            out[2] = {phase::phi1, k.ta};
            return 3;
        default:
            out[0] = {phase::whole, k.tp};
            out[1] = {phase::less_between, k.ta};
            out[2] = {phase::less_phi2, k.tb};
            return 3;
    }
}

// The increment of Phi over [u, v] within one phase: K = c theta / (2 pi) for the whole arc,
// C = c / (2 pi) times the integrated crossing angles.
double increment(sim_state& st, const subtriangle_case& k, phase p, double K, double C, double u,
                 double v) {
    auto I = [&](int kind) {
        auto angle = [&](double t, bool) { return edge_angle(st, k, kind, t); };
        return romberg_integral(st, romberg_variant::triangle, angle, u, v).value;
    };
    switch (p) {
        case phase::whole:
            return K * (v - u);
        case phase::less_phi3:
            return K * (v - u) - C * I(3);
        case phase::less_phi1:
            return K * (v - u) - C * I(1);
        case phase::phi1:
            return C * I(1);
        case phase::less_between: {
            const double whole = K * (v - u);
            const double cut1 = C * I(1);
            const double cut2 = C * I(2);
            return whole + cut1 - cut2;
        }
        case phase::less_phi2:
        default:
            return K * (v - u) - C * I(2);
    }
}

signal_ptr one_zero_sample(sim_state& st, double t_start) {
    return new_signal(st, 1, truncated_int32(t_start * st.fs, msg::index_out_of_range));
}

}  // namespace

double edge_angle(const sim_state& st, const subtriangle_case& k, int kind, double t) {
    const double ct = st.c * t;
    const double rho_sq = std::fabs(ct * ct - k.h_sq);
    const double rho = std::sqrt(rho_sq);
    const double under_root = k.q * rho_sq - k.w;
    double arg = 0.0;
    if (rho != 0.0) {
        if (kind == 3)
            arg = k.bx / rho;
        else if (kind == 1)
            arg = (k.foot_x + std::sqrt(std::fabs(under_root))) / rho;
        else
            arg = (k.foot_x - std::sqrt(std::fabs(under_root))) / rho;
    }
    if (std::fabs(arg) <= 1) return std::acos(arg);
    // Just past a corner or tangent time rounding can push the argument a little beyond 1.
    if (std::fabs(arg) - 1 > 1e-10) {
        host_printf(st, "Internal error for acos %e diff: %e\n", arg, std::fabs(arg) - 1);
        host_printf(st, "Function %d, rt %e, diff %e \n", kind, rho, under_root);
    }
    return arg < -1 ? M_PI : 0.0;
}

subtriangle_plan plan_subtriangle(sim_state& st, double h, const point3 corners[3], int i, int j,
                                  double t_start) {
    subtriangle_plan plan;
    plan.t_start = t_start;
    double ax = corners[i].x;
    double ay = corners[i].y;
    double bx = corners[j].x;
    double by = corners[j].y;

    // A corner at O or both corners on one axis through O enclose no area.
    const double a2 = ax * ax + ay * ay;
    const double b2 = bx * bx + by * by;
    if (std::fabs(ax) + std::fabs(bx) < 1e-10 * a2 || std::fabs(ay) + std::fabs(by) < 1e-10 * a2 ||
        a2 < 1e-60 || b2 < 1e-60) {
        plan.out = one_zero_sample(st, t_start);
        return plan;
    }

    // B counter-clockwise from A by at most pi.
    const double alpha_a = angle_0_2pi(ay, ax);
    const double alpha_b = angle_0_2pi(by, bx);
    const bool swap = alpha_a <= alpha_b ? alpha_b - alpha_a > M_PI : alpha_a - alpha_b < M_PI;
    if (swap) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }

    // Rotated about O so that A lies on the positive x axis.
    const double len_a = std::sqrt(ax * ax + ay * ay);
    const double cs = ax / len_a;
    const double sn = ay / len_a;
    const double a1x = cs * ax + sn * ay;
    const double a1y = cs * ay - sn * ax;
    const double b1x = cs * bx + sn * by;
    const double b1y = cs * by - sn * bx;
    if (std::fabs(a1x) + std::fabs(b1x) < 1e-10 * a2 || std::fabs(a1y) + std::fabs(b1y) < 1e-10 * a2) {
        plan.out = one_zero_sample(st, t_start);
        return plan;
    }

    const double c = st.c;
    subtriangle_case& k = plan.k;
    k.h_sq = h * h;
    k.t0 = h / c;
    k.ta = std::sqrt(a1x * a1x + a1y * a1y + h * h) / c;
    k.tb = std::sqrt(b1x * b1x + b1y * b1y + h * h) / c;
    k.bx = b1x;
    const double len_b = std::sqrt(b1x * b1x + b1y * b1y);
    k.theta = len_b == 0.0 ? 1.0 : std::acos(b1x / len_b);
    if (a1x == b1x) {
        k.kind = 0;
    } else {
        const double m = b1y / (b1x - a1x);
        k.q = 1 / (m * m + 1);
        k.foot_x = a1x * (m * m) * k.q;
        const double foot_y = (k.foot_x - a1x) * m;
        k.w = a1x * k.foot_x * k.q;
        k.tp = std::sqrt(foot_y * foot_y + k.foot_x * k.foot_x + h * h) / c;
        if (k.ta > k.tb && foot_y >= b1y)
            k.kind = 1;
        else if (k.ta < k.tb && foot_y < 0)
            k.kind = 2;
        else if (k.tb <= k.ta && 0 < foot_y && foot_y < b1y)
            k.kind = 3;
        else
            k.kind = 4;
    }

    phase_span phases[3];
    const int n_phases = phases_of(k, phases);
    const double end = phases[n_phases - 1].end;
    const double fs = st.fs;
    const double n_real = std::floor((end - t_start) * fs) + 3;
    if (!fits_int32(n_real) || !fits_int32(std::floor(t_start * fs + 0.5)))
        throw host_error(msg::index_out_of_range);
    plan.out = new_signal(st, static_cast<int32_t>(n_real), static_cast<int32_t>(std::floor(t_start * fs + 0.5)));
    plan.integrate = true;
    return plan;
}

signal_ptr integrate_subtriangle(sim_state& st, subtriangle_plan plan) {
    if (!plan.integrate) return std::move(plan.out);
    const subtriangle_case& k = plan.k;
    phase_span phases[3];
    const int n_phases = phases_of(k, phases);
    const double fs = st.fs;
    const double c = st.c;
    const double t_start = plan.t_start;
    signal_ptr out = std::move(plan.out);
    const int32_t n = out->n;
    double* phi_at = out->data.data();

    // Phi is sampled at the interval edges T = t_start - Ts/2 + k Ts. By the arithmetic at most
    // n - 1 edges are written; the bound only guards a grid that rounding keeps from advancing.
    const double Ts = 1 / fs;
    const double K = c * inv_two_pi * k.theta;
    const double C = c * inv_two_pi;
    double T = t_start - Ts / 2;
    double last = -std::numeric_limits<double>::infinity();
    double phi = 0.0;
    int32_t written = 0;
    bool full = false;
    auto write = [&](double value) {
        phi_at[written++] = value;
        full = written == n;
    };
    while (!full && last < k.t0) {
        if (T <= k.t0) {
            write(0.0);
            last = T;
            T += Ts;
        } else {
            last = k.t0;
        }
    }
    for (int p = 0; p < n_phases && !full; ++p) {
        const double E = phases[p].end;
        while (!full && last < E) {
            if (T <= E) {
                phi += increment(st, k, phases[p].p, K, C, last, T);
                write(phi);
                last = T;
                T += Ts;
            } else {
                phi += increment(st, k, phases[p].p, K, C, last, E);
                last = E;
            }
        }
    }
    for (int32_t s = written; s < n; ++s) phi_at[s] = phi;

    // Means over the sample intervals; the last sample keeps the final Phi.
    for (int32_t s = 0; s + 1 < n; ++s) phi_at[s] = (phi_at[s + 1] - phi_at[s]) * fs;
    return out;
}

signal_ptr subtriangle_response(sim_state& st, double h, const point3 corners[3], int i, int j,
                                double t_start) {
    return integrate_subtriangle(st, plan_subtriangle(st, h, corners, i, j, t_start));
}

}  // namespace ekvara
