// Throughput of the scattering calculations on a tissue-like phantom: 10,000 random point
// scatterers in a 40 x 10 x 40 mm box seen by a 128-element linear array (5 MHz, focused at
// 40 mm, 10 rectangles per element in elevation). calc_scat forms one RF line; calc_scat_multi
// gives the channel data of all 128 receive elements; calc_scat_all the full data set of a
// 32-element array for 1,000 scatterers. Figures are scatterers per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <random>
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

// Runs one command; arguments are scalars or matrices.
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

// Initialised quietly, with a 5 MHz linear array of n elements (pitch 0.3 mm, 5 mm high,
// 10 rectangles in elevation, focused at 40 mm) and a two-cycle pulse. Returns the handle.
double setup(sim_state& st, bench_host& h, int n) {
    run(st, h, {scalar(5001), scalar(-1)});
    run(st, h, {scalar(1001), scalar(n), scalar(0.27e-3), scalar(5e-3), scalar(0.03e-3), scalar(1),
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

// m scatterers, uniform in x in [-20, 20] mm, y in [-5, 5] mm, z in [20, 60] mm, with
// Gaussian amplitudes; as the M x 3 points and M x 1 amplitudes arguments.
void phantom(std::size_t m, matrix& points, matrix& amps) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> x(-20e-3, 20e-3), y(-5e-3, 5e-3), z(20e-3, 60e-3);
    std::normal_distribution<double> a(0.0, 1.0);
    points = {m, 3, std::vector<double>(3 * m)};
    amps = {m, 1, std::vector<double>(m)};
    for (std::size_t i = 0; i < m; ++i) {
        points.data[i] = x(gen);
        points.data[i + m] = y(gen);
        points.data[i + 2 * m] = z(gen);
        amps.data[i] = a(gen);
    }
}

void scat_run(benchmark::State& state, double code, int elements, std::size_t scatterers) {
    sim_state st;
    bench_host h;
    const double a = setup(st, h, elements);
    matrix points, amps;
    phantom(scatterers, points, amps);
    for (auto _ : state) {
        if (code == 4007)
            run(st, h, {scalar(code), scalar(a), scalar(a), points, amps, scalar(1)});
        else
            run(st, h, {scalar(code), scalar(a), scalar(a), points, amps});
        benchmark::DoNotOptimize(h.results[0].data());
    }
    state.counters["scatterers_per_s"] =
        benchmark::Counter(double(scatterers) * state.iterations(), benchmark::Counter::kIsRate);
}

void bm_calc_scat_line(benchmark::State& s) { scat_run(s, 4005, 128, 10000); }
void bm_calc_scat_multi(benchmark::State& s) { scat_run(s, 4006, 128, 10000); }
void bm_calc_scat_all(benchmark::State& s) { scat_run(s, 4007, 32, 1000); }

BENCHMARK(bm_calc_scat_line)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_scat_multi)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(bm_calc_scat_all)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace ekvara

BENCHMARK_MAIN();
