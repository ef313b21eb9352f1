// Throughput of the scattering calculations on a tissue-like phantom: 10,000 random point
// scatterers in a 40 x 10 x 40 mm box seen by a 128-element linear array (5 MHz, focused at
// 40 mm, 10 rectangles per element in elevation). calc_scat forms one RF line; calc_scat_multi
// gives the channel data of all 128 receive elements; calc_scat_all the full data set of a
// 32-element array for 1,000 scatterers. Figures are scatterers per second, on one thread and
// on all cores, with the peak memory of a call beside the result's size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "bench_setup.h"

namespace ekvara::bench {
namespace {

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
    simulator st;
    bench_host h;
    const double a = linear_array_with_pulse(st, h, elements, 0.27e-3, 0.03e-3);
    matrix points, amps;
    phantom(scatterers, points, amps);
    timed_calls(state, st, h, double(scatterers), [&] {
        if (code == 4007)
            run(st, h, {scalar(code), scalar(a), scalar(a), points, amps, scalar(1)});
        else
            run(st, h, {scalar(code), scalar(a), scalar(a), points, amps});
    });
}

void bm_calc_scat_line(benchmark::State& s) { scat_run(s, 4005, 128, 10000); }
void bm_calc_scat_multi(benchmark::State& s) { scat_run(s, 4006, 128, 10000); }
void bm_calc_scat_all(benchmark::State& s) { scat_run(s, 4007, 32, 1000); }

BENCHMARK(bm_calc_scat_line)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(bm_calc_scat_multi)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(bm_calc_scat_all)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

}  // namespace
}  // namespace ekvara::bench

BENCHMARK_MAIN();
