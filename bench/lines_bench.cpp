// calc_h of a 64-element linear array (pitch 0.3 mm, 5 mm high, 5 rectangles per element in
// elevation, focused at 40 mm) on a 50 x 50 grid of field points in the x-z plane
// (x in [-10, 10] mm, z in [10, 40] mm): the array as rectangles, and the same array
// converted to bounding-line elements. Figures are field points per second; the lines
// benchmark also reports how far the rectangles' responses lie from the lines' ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "bench_setup.h"

namespace ekvara::bench {
namespace {

double array_of_64(simulator& st, bench_host& h, bool as_lines) {
    run(st, h, {scalar(5001), scalar(-1)});
    run(st, h, {scalar(1001), scalar(64), scalar(0.25e-3), scalar(5e-3), scalar(0.05e-3), scalar(1), scalar(5),
                row({0, 0, 40e-3})});
    const double handle = h.results[0][0];
    if (as_lines) run(st, h, {scalar(1031), scalar(handle)});
    return handle;
}

// A calc_h result on the global sample axis.
struct field {
    std::size_t rows = 0;
    long start = 0;
    std::vector<double> data;
};

field calc_h(simulator& st, bench_host& h, double handle, const matrix& points) {
    run(st, h, {scalar(4001), scalar(handle), points});
    field f;
    f.data = h.results[0];
    f.rows = f.data.size() / points.rows;
    f.start = std::lround(h.results[1][0] * st.fs);
    return f;
}

void run_calc_h(benchmark::State& state, bool as_lines, bool one_thread) {
    simulator st;
    bench_host h;
    const double a = array_of_64(st, h, as_lines);
    if (one_thread) st.worker_threads = 1;
    const matrix points = xz_grid(50, -10e-3, 10e-3, 10e-3, 40e-3);
    for (auto _ : state) {
        run(st, h, {scalar(4001), scalar(a), points});
        benchmark::DoNotOptimize(h.results[0].data());
    }
    state.counters["points_per_s"] =
        benchmark::Counter(double(points.rows) * state.iterations(), benchmark::Counter::kIsRate);
    if (!as_lines || one_thread) return;
    // The rectangles against the lines, point by point: the difference of the summed response
    // (the time integral, which does not depend on where in its interval a sample is taken),
    // the median and the worst over the points.
    simulator sr;
    bench_host hr;
    const field lines = calc_h(st, h, a, points);
    const field rects = calc_h(sr, hr, array_of_64(sr, hr, false), points);
    std::vector<double> sum_error;
    for (std::size_t p = 0; p < points.rows; ++p) {
        auto at = [p](const field& f, long g) {
            const long j = g - f.start;
            return (j >= 0 && j < static_cast<long>(f.rows)) ? f.data[p * f.rows + static_cast<std::size_t>(j)] : 0.0;
        };
        const long lo = std::min(lines.start, rects.start);
        const long hi = std::max(lines.start + static_cast<long>(lines.rows), rects.start + static_cast<long>(rects.rows));
        double sum_l = 0, sum_r = 0;
        for (long g = lo; g < hi; ++g) {
            sum_l += at(lines, g);
            sum_r += at(rects, g);
        }
        sum_error.push_back(std::fabs(sum_r - sum_l) / std::fabs(sum_l));
    }
    std::sort(sum_error.begin(), sum_error.end());
    state.counters["rect_sum_diff_median"] = sum_error[sum_error.size() / 2];
    state.counters["rect_sum_diff_max"] = sum_error.back();
}

void bm_calc_h_rectangles(benchmark::State& s) { run_calc_h(s, false, false); }
void bm_calc_h_rectangles_one_thread(benchmark::State& s) { run_calc_h(s, false, true); }
void bm_calc_h_lines(benchmark::State& s) { run_calc_h(s, true, false); }
void bm_calc_h_lines_one_thread(benchmark::State& s) { run_calc_h(s, true, true); }

BENCHMARK(bm_calc_h_rectangles)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_h_rectangles_one_thread)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_h_lines)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(bm_calc_h_lines_one_thread)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace ekvara::bench

BENCHMARK_MAIN();
