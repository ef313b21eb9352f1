// calc_h of a round piston of 10 mm diameter on a 50 x 50 grid of field points in the x-z
// plane (x in [-10, 10] mm, z in [10, 40] mm, and again 50 um off that plane), all in one call: the piston as a fan of
// triangles about its centre (xdc_triangles), and the same piston tiled with squares
// (xdc_piston). Figures are field points per second and the accuracy of each: the relative
// L2 difference of the samples to the exact sample means of the disk, over every 25th point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "bench_setup.h"

namespace ekvara::bench {
namespace {

constexpr double radius = 5e-3;

// A fan of n triangles from the centre to n points on the rim: the inscribed n-gon.
double fan_piston(simulator& st, bench_host& h, int n) {
    matrix tris{static_cast<std::size_t>(n), 11, std::vector<double>(11 * static_cast<std::size_t>(n), 0.0)};
    for (int k = 0; k < n; ++k) {
        const std::size_t r = static_cast<std::size_t>(k), m = tris.rows;
        const double p0 = 2 * M_PI * k / n, p1 = 2 * M_PI * (k + 1) / n;
        tris.data[r] = 1;
        tris.data[r + 4 * m] = radius * std::cos(p0);
        tris.data[r + 5 * m] = radius * std::sin(p0);
        tris.data[r + 7 * m] = radius * std::cos(p1);
        tris.data[r + 8 * m] = radius * std::sin(p1);
        tris.data[r + 10 * m] = 1;
    }
    run(st, h, {scalar(1023), tris, row({0, 0, 0}), row({0, 0, 100000.0})});
    return h.results[0][0];
}

double square_piston(simulator& st, bench_host& h, double side) {
    run(st, h, {scalar(1010), scalar(radius), scalar(side)});
    return h.results[0][0];
}

// The disk's response at time t seen from lateral distance d and height z: c/(2 pi) times the
// angle of the circle of radius rho = sqrt((ct)^2 - z^2) about the projection inside the disk.
double disk_response(double c, double d, double z, double t) {
    const double rho_sq = c * t * c * t - z * z;
    if (rho_sq <= 0) return 0.0;
    const double rho = std::sqrt(rho_sq);
    if (rho + d <= radius) return c;
    if (rho >= radius + d || d - rho >= radius) return 0.0;
    const double cos_half = (rho_sq + d * d - radius * radius) / (2 * rho * d);
    return c / M_PI * std::acos(std::max(-1.0, std::min(1.0, cos_half)));
}

// The relative L2 difference over the given points of calc_h's samples to the exact means
// over each sample's interval: [k - 1, k] Ts for rectangles, [k - 1/2, k + 1/2] Ts for triangles.
double l2_error(simulator& st, bench_host& h, double handle, const matrix& points, bool centred) {
    run(st, h, {scalar(4001), scalar(handle), points});
    const std::vector<double>& v = h.results[0];
    const std::size_t rows = v.size() / points.rows;
    const long start = std::lround(h.results[1][0] * st.fs);
    const double c = st.c, Ts = 1 / st.fs;
    double diff = 0, norm = 0;
    for (std::size_t p = 0; p < points.rows; p += 25) {
        const double d = std::hypot(points.data[p], points.data[p + points.rows]), z = points.data[p + 2 * points.rows];
        for (std::size_t j = 0; j < rows; ++j) {
            const double t0 = (static_cast<double>(start + static_cast<long>(j)) - (centred ? 0.5 : 1.0)) * Ts;
            double mean = 0;
            const int sub = 400;
            for (int q = 0; q < sub; ++q) mean += disk_response(c, d, z, t0 + (q + 0.5) * Ts / sub);
            mean /= sub;
            const double e = v[p * rows + j] - mean;
            diff += e * e;
            norm += mean * mean;
        }
    }
    return std::sqrt(diff / norm);
}

// Counts the integrals reported as not convergent (an angle that vanishes over a whole
// interval never passes the triangle integration's strict test).
struct counting_host : bench_host {
    long reports = 0;
    void print(const std::string& s) override {
        for (std::size_t at = s.find("Not possible"); at != std::string::npos; at = s.find("Not possible", at + 1))
            ++reports;
    }
};

// state.range(0): 0 squares, 1 triangles; range(1): the square side in um or the number of
// triangles; range(2): 1 for one thread; range(3): the grid's plane y = range(3) um.
void bm_piston(benchmark::State& state) {
    simulator st;
    counting_host h;
    run(st, h, {scalar(5001), scalar(-1)});
    const bool triangles = state.range(0) == 1;
    const double handle = triangles ? fan_piston(st, h, static_cast<int>(state.range(1)))
                                    : square_piston(st, h, static_cast<double>(state.range(1)) * 1e-6);
    if (state.range(2)) st.worker_threads = 1;
    matrix points = xz_grid(50, -10e-3, 10e-3, 10e-3, 40e-3);
    for (std::size_t p = 0; p < points.rows; ++p) points.data[p + points.rows] = static_cast<double>(state.range(3)) * 1e-6;
    for (auto _ : state) {
        h.reports = 0;
        run(st, h, {scalar(4001), scalar(handle), points});
        benchmark::DoNotOptimize(h.results[0].data());
    }
    state.counters["reports"] = static_cast<double>(h.reports);
    state.counters["points_per_s"] =
        benchmark::Counter(double(points.rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["l2_error"] = l2_error(st, h, handle, points, triangles);
}

BENCHMARK(bm_piston)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ArgNames({"triangles", "size", "one_thread", "y_um"})
    ->Args({1, 16, 0, 0})
    ->Args({1, 64, 0, 0})
    ->Args({1, 64, 1, 0})
    ->Args({1, 256, 0, 0})
    ->Args({1, 64, 0, 50})
    ->Args({1, 64, 1, 50})
    ->Args({0, 75, 0, 50})
    ->Args({0, 250, 0, 0})
    ->Args({0, 100, 0, 0})
    ->Args({0, 75, 0, 0})
    ->Args({0, 75, 1, 0})
    ->Args({0, 50, 0, 0})
    ->Args({0, 25, 0, 0})
    ->Args({0, 10, 0, 0});

}  // namespace
}  // namespace ekvara::bench

BENCHMARK_MAIN();
