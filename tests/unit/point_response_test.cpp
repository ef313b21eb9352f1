// Focusing delays and apodization of each physical element at a field point: the time-line
// walk at each element's own time of flight, dynamic focusing and its quantization.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/point_response.h"
#include "field_fixture.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::fake_host;

focus_entry static_focus(double time, std::vector<double> delays) {
    focus_entry e;
    e.time = time;
    e.delays = std::move(delays);
    return e;
}

focus_entry dynamic_focus(double time, double zx, double zy) {
    focus_entry e;
    e.time = time;
    e.dynamic = 1;
    e.dir_zx = zx;
    e.dir_zy = zy;
    return e;
}

struct point_response_test : ::testing::Test {
    simulator st;
    fake_host h;
    aperture* ap = nullptr;
    std::vector<double> delays, apods;

    // Two single-rectangle elements, centred at (0, 0, 0) and (0, 0, -10 mm).
    void SetUp() override {
        testing::init_quiet(st, h);
        std::vector<physical_element> els;
        els.push_back(testing::element_of({testing::flat_rect({0, 0, 0}, 1e-3, 1e-3)}, {0, 0, 0}));
        els.push_back(testing::element_of({testing::flat_rect({0, 0, -10e-3}, 1e-3, 1e-3)}, {0, 0, -10e-3}));
        ap = st.apertures[testing::make_field_aperture(st, std::move(els))].get();
        ap->focus_line.clear();
        ap->apodization_line.clear();
    }
    void lookup(const point3& P) { element_delays_and_apodization(st, *ap, P, delays, apods); }
};

TEST_F(point_response_test, each_element_walks_the_time_lines_at_its_own_time_of_flight) {
    insert_focus_entry(*ap, static_focus(0.0, {1e-6, 2e-6}));
    insert_focus_entry(*ap, static_focus(20e-6, {3e-6, 4e-6}));
    insert_apodization_entry(*ap, apodization_entry{0.0, {1.0, 1.0}});
    insert_apodization_entry(*ap, apodization_entry{22e-6, {0.5, 0.25}});
    // Times of flight 19.5 us and 26.0 us: the first element before both later entries, the
    // second past both.
    lookup({0, 0, 30e-3});
    EXPECT_EQ(delays, (std::vector<double>{1e-6, 4e-6}));
    EXPECT_EQ(apods, (std::vector<double>{1.0, 0.25}));
    // Far enough for both elements to be past both entries.
    lookup({0, 0, 60e-3});
    EXPECT_EQ(delays, (std::vector<double>{3e-6, 4e-6}));
    EXPECT_EQ(apods, (std::vector<double>{0.5, 0.25}));
}

TEST_F(point_response_test, an_entry_starting_exactly_at_the_time_of_flight_is_not_yet_reached) {
    const point3 P{3e-3, 0, 25e-3};
    const double tau = distance(P, point3{0, 0, 0}) / st.c;
    insert_focus_entry(*ap, static_focus(0.0, {1e-6, 2e-6}));
    insert_focus_entry(*ap, static_focus(tau, {3e-6, 4e-6}));
    insert_apodization_entry(*ap, apodization_entry{0.0, {1.0, 1.0}});
    insert_apodization_entry(*ap, apodization_entry{tau, {0.0, 0.0}});
    lookup(P);
    EXPECT_EQ(delays[0], 1e-6);  // strictly before tau only
    EXPECT_EQ(apods[0], 1.0);
    EXPECT_EQ(delays[1], 4e-6);  // the second element is farther
    EXPECT_EQ(apods[1], 0.0);
}

TEST_F(point_response_test, fixed_lines_give_their_first_entry_everywhere) {
    insert_focus_entry(*ap, static_focus(5e-6, {1e-6, -2e-6}));
    insert_apodization_entry(*ap, apodization_entry{5e-6, {0.3, 0.7}});
    ASSERT_TRUE(ap->focus_fixed && ap->apodization_fixed);
    for (double z : {1e-3, 80e-3}) {
        lookup({0, 0, z});
        EXPECT_EQ(delays, (std::vector<double>{1e-6, -2e-6}));
        EXPECT_EQ(apods, (std::vector<double>{0.3, 0.7}));
    }
}

TEST_F(point_response_test, dynamic_focus_follows_the_depth_travelled_along_its_direction) {
    ap->focus_center = {0, 0, 2e-3};
    ap->physical[1].center = {4e-3, 0, 0};
    insert_apodization_entry(*ap, apodization_entry{0.0, {1.0, 1.0}});
    struct row {
        double zx, zy;
    };
    for (const row r : {row{0.0, 0.0}, row{0.3, 0.0}, row{-0.2, 0.15}}) {
        ap->focus_line.clear();
        insert_focus_entry(*ap, dynamic_focus(0.0, r.zx, r.zy));
        const point3 P{5e-3, 1e-3, 30e-3};
        lookup(P);
        for (int i = 0; i < 2; ++i) {
            const point3 c = ap->physical[i].center;
            const double depth = distance(P, c);  // c * tau
            // The focal point lies at that depth from the reference point along the direction.
            const point3 F{ap->focus_center.x + depth * std::cos(r.zy) * std::sin(r.zx),
                           ap->focus_center.y + depth * std::sin(r.zy),
                           ap->focus_center.z + depth * std::cos(r.zy) * std::cos(r.zx)};
            EXPECT_NEAR(delays[i], (depth - distance(c, F)) / st.c, 1e-17) << i;
        }
        if (r.zx == 0.0 && r.zy == 0.0) {
            // Along the axis the focus lies c tau beyond the reference point; the element at
            // the origin is 2 mm behind that point and fires 2 mm / c earlier.
            EXPECT_NEAR(delays[0], -2e-3 / st.c, 1e-17);
        }
    }
}

TEST_F(point_response_test, dynamic_delays_are_quantized_to_the_nearest_step) {
    ap->physical[1].center = {4e-3, 0, 0};
    insert_apodization_entry(*ap, apodization_entry{0.0, {1.0, 1.0}});
    insert_focus_entry(*ap, dynamic_focus(0.0, 0.1, 0.0));
    const point3 P{2e-3, 0, 20e-3};
    lookup(P);
    const std::vector<double> exact = delays;
    ap->quantize = 1;
    ap->quant_step = 5e-9;
    lookup(P);
    for (int i = 0; i < 2; ++i) {
        const double steps = delays[i] / 5e-9;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_LE(std::fabs(delays[i] - exact[i]), 2.5e-9 + 1e-18);
    }
}

TEST_F(point_response_test, empty_time_lines_mean_no_focusing_and_unit_weights) {
    lookup({0, 0, 30e-3});
    EXPECT_EQ(delays, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(apods, (std::vector<double>{1.0, 1.0}));
}

TEST_F(point_response_test, a_zero_apodization_everywhere_yields_no_signal) {
    insert_focus_entry(*ap, static_focus(0.0, {0.0, 0.0}));
    insert_apodization_entry(*ap, apodization_entry{0.0, {0.0, 0.0}});
    const int64_t before = st.bytes_in_use;
    EXPECT_EQ(point_response(st, *ap, {0, 0, 30e-3}), nullptr);
    EXPECT_EQ(st.bytes_in_use, before);
}

}  // namespace
}  // namespace ekvara
