// Throughput of the field calculations for a 128-element linear array (5 MHz, pitch 0.3 mm,
// 5 mm high, 10 rectangles per element in elevation, focused at 40 mm): calc_h and calc_hp
// over a 100 x 100 grid of field points in the x-z plane (x in [-20, 20] mm, z in
// [30, 50] mm), calc_hhp with the array both ways over a 50 x 50 grid of the same region.
// Figures are field points per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench_setup.h"

namespace ekvara::bench {
namespace {

void field_run(benchmark::State& state, double code, std::size_t n) {
    simulator st;
    bench_host h;
    const double a = linear_array_with_pulse(st, h, 128, 0.25e-3, 0.05e-3);
    const matrix points = xz_grid(n, -20e-3, 20e-3, 30e-3, 50e-3);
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
}  // namespace ekvara::bench

BENCHMARK_MAIN();
