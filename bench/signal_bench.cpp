// Cost of the signal arithmetic: the packed real transform there and back, and convolution of two
// signals of equal length through the transform, through a kept spectrum (the per-point path
// of the field calculations) and by the direct sum.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/sim_state.h"
#include "signal/real_fft.h"
#include "signal/signal.h"

namespace ekvara {
namespace {

signal_ptr random_signal(sim_state& st, int64_t n, unsigned seed) {
    signal_ptr s = new_signal(st, n, 0);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& x : s->data) x = u(gen);
    return s;
}

void quiet_state(sim_state& st) { st.fs = 100e6; }

// A forward transform and its inverse with the 2/N that the way back to a time signal applies,
// so that the samples keep their size from one iteration to the next.
void bm_real_fft_round_trip(benchmark::State& state) {
    const std::size_t N = static_cast<std::size_t>(state.range(0));
    std::vector<double> x(N, 0.0);
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& v : x) v = u(gen);
    const double norm = 2.0 / static_cast<double>(N);
    for (auto _ : state) {
        real_fft_forward(x.data(), N);
        for (double& v : x) v = v * norm;
        real_fft_inverse(x.data(), N);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(bm_real_fft_round_trip)->RangeMultiplier(4)->Range(64, 1 << 20);

void bm_convolve_transform(benchmark::State& state) {
    sim_state st;
    quiet_state(st);
    signal_ptr a = random_signal(st, state.range(0), 1);
    signal_ptr b = random_signal(st, state.range(0), 2);
    for (auto _ : state) benchmark::DoNotOptimize(convolve_signals(st, a.get(), b.get()));
}

void bm_convolve_kept_spectrum(benchmark::State& state) {
    sim_state st;
    quiet_state(st);
    signal_ptr a = random_signal(st, state.range(0), 1);
    signal_ptr b = random_signal(st, state.range(0), 2);
    signal_ptr kept;
    for (auto _ : state) benchmark::DoNotOptimize(convolve_with_spectrum(st, a.get(), b.get(), kept));
}

void bm_convolve_direct(benchmark::State& state) {
    sim_state st;
    quiet_state(st);
    signal_ptr a = random_signal(st, state.range(0), 1);
    signal_ptr b = random_signal(st, state.range(0), 2);
    for (auto _ : state) benchmark::DoNotOptimize(convolve_direct(st, *a, *b));
}

// Equal lengths from short element responses to long pulse-echo signals.
BENCHMARK(bm_convolve_transform)->RangeMultiplier(4)->Range(16, 16384);
BENCHMARK(bm_convolve_kept_spectrum)->RangeMultiplier(4)->Range(16, 16384);
BENCHMARK(bm_convolve_direct)->RangeMultiplier(4)->Range(16, 16384);

}  // namespace
}  // namespace ekvara

BENCHMARK_MAIN();
