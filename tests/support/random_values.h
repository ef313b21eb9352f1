// Reproducible test data: n values drawn uniformly from [-1, 1) by a seeded generator.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace ekvara::testing {

inline std::vector<double> random_values(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = u(gen);
    return v;
}

}  // namespace ekvara::testing
