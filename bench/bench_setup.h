// What the calculation benchmarks share: a host that runs commands through the dispatcher
// with numeric arguments and keeps the results, and a quietly initialised simulator with a
// 5 MHz linear array and a two-cycle pulse at fs = 100 MHz.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"
#include "base/thread_count.h"
#include "commands/dispatch.h"

namespace ekvara::bench {

// The least host that runs commands: numeric arguments, results kept, printing dropped.
// Unfilled results are fresh storage that nobody has written, as a host's own arrays are.
struct bench_host : host {
    struct result {
        std::unique_ptr<double[]> values;
        std::size_t count = 0;
        double* data() { return values.get(); }
        std::size_t size() const { return count; }
        double operator[](std::size_t k) const { return values[k]; }
        operator std::vector<double>() const { return {values.get(), values.get() + count}; }
    };
    std::map<int, result> results;
    void print(const std::string&) override {}
    void eval(const std::string&) override {}
    long long clock_seconds() override { return 0; }
    double* create_result(int slot, std::size_t rows, std::size_t cols) override {
        double* out = create_unfilled_result(slot, rows, cols);
        std::fill(out, out + rows * cols, 0.0);
        return out;
    }
    double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) override {
        result& r = results[slot];
        r.values.reset(new double[rows * cols > 0 ? rows * cols : 1]);
        r.count = rows * cols;
        return r.data();
    }
};

// Peak resident memory of this process during a stretch of work, above what it held at the
// start: Linux's high-water mark, reset by writing 5 to /proc/self/clear_refs.
struct peak_memory {
    static long status_kb(const char* field) {
        std::ifstream in("/proc/self/status");
        std::string line;
        const std::string key = std::string(field) + ":";
        while (std::getline(in, line))
            if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
        return 0;
    }
    long start_kb = 0;
    void reset() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_kb = status_kb("VmRSS");
    }
    double megabytes() const { return static_cast<double>(status_kb("VmHWM") - start_kb) * 1024 / 1e6; }
};

// The thread counts a benchmark runs with: one, and every core of the process.
inline void one_and_all_threads(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (machine_threads() > 1) b->Arg(machine_threads());
}

// Runs the timed loop of a benchmark on state.range(0) threads and reports, beside the time,
// the items per second, the result's size and the peak memory of a call above the memory
// held before it (both in MB).
template <typename call>
void timed_calls(benchmark::State& state, simulator& st, bench_host& h, double items, call&& one_call) {
    st.worker_threads = static_cast<int32_t>(state.range(0));
    double peak = 0.0;
    peak_memory memory;
    for (auto _ : state) {
        // The last call's result goes outside the timing, as a host frees it between calls.
        state.PauseTiming();
        h.results.clear();
        memory.reset();
        state.ResumeTiming();
        one_call();
        peak = std::max(peak, memory.megabytes());
        benchmark::DoNotOptimize(h.results[0].data());
    }
    state.counters["items_per_s"] = benchmark::Counter(items * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["result_MB"] = 8.0 * static_cast<double>(h.results[0].count) / 1e6;
    state.counters["peak_MB"] = peak;
}

struct matrix {
    std::size_t rows, cols;
    std::vector<double> data;  // column-major
};

// Runs one command; arguments are scalars or matrices.
inline void run(simulator& st, bench_host& h, std::initializer_list<matrix> args) {
    std::vector<host_arg> views;
    for (const matrix& m : args) {
        host_arg v;
        v.type = host_arg::kind::numeric;
        v.rows = m.rows;
        v.cols = m.cols;
        v.data = m.data.data();
        views.push_back(v);
    }
    dispatch(st, h, command_args{views.data(), static_cast<int>(views.size()), 2});
}

inline matrix scalar(double v) { return {1, 1, {v}}; }

// An n x n grid of field points in the plane y = 0, x from x0 to x1 and z from z0 to z1 (m),
// as an M x 3 points argument; x runs fastest.
inline matrix xz_grid(std::size_t n, double x0, double x1, double z0, double z1) {
    const std::size_t m = n * n;
    matrix p{m, 3, std::vector<double>(3 * m, 0.0)};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = i * n + k;
            p.data[j] = x0 + (x1 - x0) * static_cast<double>(k) / static_cast<double>(n - 1);
            p.data[j + 2 * m] = z0 + (z1 - z0) * static_cast<double>(i) / static_cast<double>(n - 1);
        }
    return p;
}
inline matrix row(std::vector<double> v) { return {1, v.size(), std::move(v)}; }

// Initialised quietly, with a linear array of n elements of the given width and kerf (m),
// 5 mm high, 10 rectangles in elevation, focused at 40 mm, a two-cycle Hanning-weighted
// 5 MHz impulse response and a two-cycle excitation. Returns the handle.
inline double linear_array_with_pulse(simulator& st, bench_host& h, int n, double width, double kerf) {
    run(st, h, {scalar(5001), scalar(-1)});
    run(st, h, {scalar(1001), scalar(n), scalar(width), scalar(5e-3), scalar(kerf), scalar(1), scalar(10),
                row({0, 0, 40e-3})});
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

}  // namespace ekvara::bench
