// The order in which calc_scat_all visits its scatterers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/point3.h"
#include "calc/scatterer_order.h"

namespace ekvara {
namespace {

// Scatterer i on the z axis at depth depths[i] with amplitude i, so the amplitude names it.
void on_axis(const std::vector<double>& depths, std::vector<point3>& points, std::vector<double>& amps) {
    points.clear();
    amps.clear();
    for (std::size_t i = 0; i < depths.size(); ++i) {
        points.push_back({0.0, 0.0, depths[i]});
        amps.push_back(double(i));
    }
}

// With 11 scatterers: the nearest, the farthest, then the rest by increasing distance, the
// second-nearest having taken the farthest's place at the end.
TEST(scatterer_order, eleven_scatterers_nearest_farthest_then_the_rest) {
    const std::vector<double> depths = {50, 10, 90, 30, 110, 20, 70, 40, 100, 60, 80};
    std::vector<point3> points;
    std::vector<double> amps;
    on_axis(depths, points, amps);
    order_scatterers(points, amps);
    const std::vector<double> expected_depths = {10, 110, 30, 40, 50, 60, 70, 80, 90, 100, 20};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].z, expected_depths[i]) << i;
        // Each amplitude moved with its point.
        EXPECT_EQ(depths[static_cast<std::size_t>(amps[i])], points[i].z) << i;
    }
}

TEST(scatterer_order, ten_or_fewer_keep_their_order) {
    const std::vector<double> depths = {50, 10, 90, 30, 110, 20, 70, 40, 100, 60};
    std::vector<point3> points;
    std::vector<double> amps;
    on_axis(depths, points, amps);
    order_scatterers(points, amps);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(amps[i], double(i));
}

// The heap sort orders by x*x + y*y + z*z in every direction and keeps points and amplitudes
// together, repeated keys included.
TEST(scatterer_order, heap_sort_orders_by_squared_distance) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t m : {0u, 1u, 2u, 7u, 64u, 1001u}) {
        SCOPED_TRACE(m);
        std::vector<point3> points(m);
        std::vector<double> amps(m);
        for (std::size_t i = 0; i < m; ++i) {
            points[i] = (i % 5 == 4) ? points[i - 1] : point3{u(gen), u(gen), u(gen)};
            amps[i] = points[i].x * 3 + points[i].y * 5 + points[i].z * 7;  // a tag of the point
        }
        std::vector<double> keys;
        for (const point3& p : points) keys.push_back(p.x * p.x + p.y * p.y + p.z * p.z);
        std::sort(keys.begin(), keys.end());

        sort_by_distance(points, amps);
        for (std::size_t i = 0; i < m; ++i) {
            const point3& p = points[i];
            ASSERT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, keys[i]) << i;
            ASSERT_EQ(amps[i], p.x * 3 + p.y * 5 + p.z * 7) << i;
        }
    }
}

}  // namespace
}  // namespace ekvara
