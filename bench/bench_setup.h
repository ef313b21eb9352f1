// What the calculation benchmarks share: a host that runs commands through the dispatcher
// with numeric arguments and keeps the results, and a quietly initialised simulator with a
// 5 MHz linear array and a two-cycle pulse at fs = 100 MHz.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"
#include "commands/dispatch.h"

namespace ekvara::bench {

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
    h.results.clear();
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
