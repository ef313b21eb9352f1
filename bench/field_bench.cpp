// Throughput of the field calculations for a 128-element linear array (5 MHz, pitch 0.3 mm,
// 5 mm high, 10 rectangles per element in elevation, focused at 40 mm): calc_h and calc_hp
// over a 100 x 100 grid of field points in the x-z plane (x in [-20, 20] mm, z in
// [30, 50] mm), calc_hhp with the array both ways over a 50 x 50 grid of the same region.
// The 2,500-point job of bench/README.md besides. Figures are field points per second, on one
// thread and on all cores, with the peak memory of a call beside the result's size.
#include <benchmark/benchmark.h>

#include <algorithm>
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
    timed_calls(state, st, h, double(points.rows), [&] {
        if (code == 4003)
            run(st, h, {scalar(code), scalar(a), scalar(a), points});
        else
            run(st, h, {scalar(code), scalar(a), points});
    });
}

// The 2,500-point job: calc_h of a 64-element array (0.25 x 5 mm elements, pitch 0.3 mm,
// focused at 30 mm, nx x ny rectangles per element) on a 50 x 50 grid, x from -10 to 10 mm,
// z from 5 to 50 mm.
void field_2500(benchmark::State& state, int nx, int ny) {
    simulator st;
    bench_host h;
    run(st, h, {scalar(5001), scalar(-1)});
    run(st, h, {scalar(1001), scalar(64), scalar(0.25e-3), scalar(5e-3), scalar(0.05e-3), scalar(nx),
                scalar(ny), row({0, 0, 30e-3})});
    const double a = h.results[0][0];
    const matrix points = xz_grid(50, -10e-3, 10e-3, 5e-3, 50e-3);
    timed_calls(state, st, h, double(points.rows), [&] { run(st, h, {scalar(4001), scalar(a), points}); });
}

void bm_calc_h(benchmark::State& s) { field_run(s, 4001, 100); }
void bm_calc_hp(benchmark::State& s) { field_run(s, 4002, 100); }
void bm_calc_hhp(benchmark::State& s) { field_run(s, 4003, 50); }
void bm_calc_h_2500_nx1_ny10(benchmark::State& s) { field_2500(s, 1, 10); }
void bm_calc_h_2500_nx2_ny20(benchmark::State& s) { field_2500(s, 2, 20); }

BENCHMARK(bm_calc_h)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(bm_calc_hp)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(bm_calc_hhp)->Apply(one_and_all_threads)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(bm_calc_h_2500_nx1_ny10)->Apply(one_and_all_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
BENCHMARK(bm_calc_h_2500_nx2_ny20)->Apply(one_and_all_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
}  // namespace ekvara::bench

BENCHMARK_MAIN();
