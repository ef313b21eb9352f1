// Throughput of the field calculations for a 128-element linear array (5 MHz, pitch 0.3 mm,
// 5 mm high, 10 rectangles per element in elevation, focused at 40 mm): calc_h and calc_hp
// over a 100 x 100 grid of field points in the x-z plane (x in [-20, 20] mm, z in
// [30, 50] mm), calc_hhp with the array both ways over a 50 x 50 grid of the same region.
// Figures are field points per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "gateway/dispatch.h"
#include "gateway/host.h"
#include "gateway/sim_state.h"

namespace ekvara {
namespace {

// The least host that runs commands: numeric arguments, results kept, printing dropped.
struct bench_host : host {
    std::map<int, std::vector<double>> results;
    void print(const std::string&) override {}
    void eval(const std::string&) override {}
    long long clock_seconds() override { return 0; }
    double* create_result(int slot, std::size_t rows, std::size_t cols) override {
        std::vector<double>& r = results[slot];
        r.assign(rows * cols, 0.0);
        return r.data();
    }
};

struct matrix {
    std::size_t rows, cols;
    std::vector<double> data;  // column-major
};

void run(sim_state& st, bench_host& h, std::initializer_list<matrix> args) {
    std::vector<host_arg> views;
    for (const matrix& m : args) {
        host_arg v;
        v.type = host_arg::kind::numeric;
        v.rows = m.rows;
        v.cols = m.cols;
        v.data = m.data.data();
        views.push_back(v);
    }
    h.results.clear();
    dispatch(st, h, command_args{views.data(), static_cast<int>(views.size()), 2});
}

matrix scalar(double v) { return {1, 1, {v}}; }
matrix row(std::vector<double> v) { return {1, v.size(), std::move(v)}; }

// Initialised quietly, with the array and a two-cycle pulse; returns the handle.
double setup(sim_state& st, bench_host& h) {
    run(st, h, {scalar(5001), scalar(-1)});
    run(st, h, {scalar(1001), scalar(128), scalar(0.25e-3), scalar(5e-3), scalar(0.05e-3), scalar(1),
                scalar(10), row({0, 0, 40e-3})});
    const double handle = h.results[0][0];
    const double fs = 100e6, f0 = 5e6;
    std::vector<double> impulse, excitation;
    for (int j = 0; j < 40; ++j)
        impulse.push_back(std::sin(2 * M_PI * f0 * j / fs) * (0.5 - 0.5 * std::cos(2 * M_PI * j / 40)));
    for (int j = 0; j < 40; ++j) excitation.push_back(std::sin(2 * M_PI * f0 * j / fs));
    run(st, h, {scalar(1050), scalar(handle), row(impulse)});
    run(st, h, {scalar(1051), scalar(handle), row(excitation)});
    return handle;
}

// An n x n grid in the plane y = 0 as an M x 3 points argument.
matrix xz_grid(std::size_t n) {
    const std::size_t m = n * n;
    matrix p{m, 3, std::vector<double>(3 * m, 0.0)};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = i * n + k;
            p.data[j] = -20e-3 + 40e-3 * static_cast<double>(k) / static_cast<double>(n - 1);
            p.data[j + 2 * m] = 30e-3 + 20e-3 * static_cast<double>(i) / static_cast<double>(n - 1);
        }
    return p;
}

void field_run(benchmark::State& state, double code, std::size_t n) {
    sim_state st;
    bench_host h;
    const double a = setup(st, h);
    const matrix points = xz_grid(n);
    for (auto _ : state) {
        if (code == 4003)
            run(st, h, {scalar(code), scalar(a), scalar(a), points});
        else
            run(st, h, {scalar(code), scalar(a), points});
        benchmark::DoNotOptimize(h.results[0].data());
    }
    state.counters["points_per_s"] =
        benchmark::Counter(double(points.rows) * state.iterations(), benchmark::Counter::kIsRate);
}

void bm_calc_h(benchmark::State& s) { field_run(s, 4001, 100); }
void bm_calc_hp(benchmark::State& s) { field_run(s, 4002, 100); }
void bm_calc_hhp(benchmark::State& s) { field_run(s, 4003, 50); }

BENCHMARK(bm_calc_h)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_hp)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_hhp)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace ekvara

BENCHMARK_MAIN();
