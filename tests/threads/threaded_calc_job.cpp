// A calculation job of every field loop on several threads, built and run under
// ThreadSanitizer by scripts/test.sh: rectangles, triangles and line elements, with
// attenuation, each loop on 3 threads, its results compared with those of one thread. Exits
// non-zero on a difference; a data race is reported by the sanitizer itself.
#include <cmath>
#include <cstdio>
#include <vector>

#include "aperture/simulator.h"
#include "support/fake_host.h"

namespace {

using ekvara::simulator;
using ekvara::testing::arg;
using ekvara::testing::fake_host;

// The results of every calculation command on a fresh session whose loops use `threads`.
std::vector<std::vector<double>> run_job(int threads) {
    simulator st;
    fake_host h;
    ekvara::testing::init_quiet(st, h);
    const arg focus{0.0, 0.0, 0.03};
    std::vector<double> pulse(16);
    for (int j = 0; j < 16; ++j) pulse[j] = std::sin(2 * M_PI * j / 8.0);
    const arg pulse_row = arg::matrix(1, pulse.size(), pulse);
    std::vector<double> points, amplitudes;
    const int n = 24;  // enough points for every thread to get a chunk
    for (int k = 0; k < n; ++k) points.push_back(-3e-3 + 6e-3 * k / n);
    for (int k = 0; k < n; ++k) points.push_back(0.5e-3);
    for (int k = 0; k < n; ++k) points.push_back(0.02 + 0.02 * k / n);
    for (int k = 0; k < n; ++k) amplitudes.push_back(1.0 + 0.1 * k);
    const arg pts = arg::matrix(n, 3, points);
    const arg amps = arg::column(amplitudes);

    h.call(st, {1001.0, 8.0, 0.2e-3, 4e-3, 0.05e-3, 1.0, 2.0, focus});                 // 0: rectangles
    h.call(st, {5050.0, arg::str("use_triangles"), 1.0});
    h.call(st, {1001.0, 4.0, 0.2e-3, 4e-3, 0.05e-3, 1.0, 1.0, focus});                 // 1: triangles
    h.call(st, {5050.0, arg::str("use_lines"), 1.0});
    h.call(st, {1001.0, 2.0, 0.2e-3, 4e-3, 0.05e-3, 1.0, 1.0, focus});                 // 2: line elements
    for (double th : {0.0, 1.0, 2.0}) {
        h.call(st, {1050.0, th, pulse_row});
        h.call(st, {1051.0, th, pulse_row});
    }
    st.worker_threads = threads;
    std::vector<std::vector<double>> out;
    auto keep = [&](bool ok) {
        if (!ok) std::fprintf(stderr, "call failed: %s\n", h.error.c_str());
        out.push_back(ok ? h.results[0].data : std::vector<double>{});
    };
    for (double th : {0.0, 1.0, 2.0}) {
        keep(h.call(st, {4001.0, th, pts}));
        keep(h.call(st, {4002.0, th, pts}));
        keep(h.call(st, {4003.0, 0.0, th, pts}));
        keep(h.call(st, {4005.0, th, 0.0, pts, amps}));
        keep(h.call(st, {4006.0, 0.0, th, pts, amps}));
    }
    keep(h.call(st, {4007.0, 0.0, 0.0, pts, amps, 2.0}));
    // calc_scat_all takes its scatterers in chunks and holds two at a time: enough scatterers
    // for three chunks.
    std::vector<double> many, many_amps;
    const int m = 600;
    for (int k = 0; k < m; ++k) many.push_back(-4e-3 + 8e-3 * (k % 25) / 25);
    for (int k = 0; k < m; ++k) many.push_back(0.3e-3 * (k % 3));
    for (int k = 0; k < m; ++k) many.push_back(0.01 + 0.03 * k / m);
    for (int k = 0; k < m; ++k) many_amps.push_back(1.0 - 0.002 * k);
    keep(h.call(st, {4007.0, 0.0, 0.0, arg::matrix(m, 3, many), arg::column(many_amps), 1.0}));
    h.call(st, {5050.0, arg::str("use_att"), 1.0});
    h.call(st, {5050.0, arg::str("freq_att"), 5e-5});
    h.call(st, {5050.0, arg::str("att_f0"), 3e6});
    keep(h.call(st, {4002.0, 0.0, pts}));
    keep(h.call(st, {4005.0, 0.0, 0.0, pts, amps}));
    return out;
}

}  // namespace

int main() {
    const std::vector<std::vector<double>> one = run_job(1);
    const std::vector<std::vector<double>> three = run_job(3);
    if (one != three) {
        std::fprintf(stderr, "results on 3 threads differ from those of one thread\n");
        return 1;
    }
    std::printf("threaded calculation job: %zu results on 3 threads equal those of one thread\n", one.size());
    return 0;
}
