/*
 * Checks how commands 1010 and 1011 build a flat piston and a concave bowl out of small squares.
 * The tiling tests send a command through the fixture's simulator st and host h, then read the
 * squares back from the returned handle as a rect_table. The flat tiling is pinned by count,
 * position and row order, and the bowl is then compared with it square by square. One test works
 * out the centres itself and compares them bit for bit, and the last covers refused arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "aperture/aperture.h"
#include "support/fake_host.h"
#include "unit/constructor_checks.h"

namespace ekvara::testing {
namespace {

constexpr double mm = 1e-3;

using piston_concave = constructor_test;

// Whether v is an odd multiple of s/2, to rounding.
bool on_half_grid(double v, double s) {
    // Dividing by half the square size turns a centre into an integer: 1.5 mm with 1 mm squares
    // gives 3, while a multiple of the full size gives an even number. Comparing the remainder
    // with 0 rather than 1 lets negative centres pass, since -3 % 2 is -1 in C++.
    const double q = v / (s * 0.5);
    return std::fabs(q - std::round(q)) < 1e-9 && static_cast<long long>(std::llround(q)) % 2 != 0;
}

TEST_F(piston_concave, piston_tiles_its_disc_with_squares_whose_centres_lie_inside) {
    struct tiling {
        double r_mm, s_mm;
        std::size_t squares;
    };
    // The limit applies to the centre, not to the whole square. With r 2.51 and s 1, the centre
    // (1.5, 1.5) lies 2.12 out and is kept, while (2.5, 0.5) lies 2.55 out and is dropped, which
    // leaves a 4 by 4 block of 16.
    const std::vector<tiling> cases = {
        {5, 1, 80}, {1, 1, 4}, {10, 0.5, 1264}, {2.51, 1, 16},
        {0.6, 1, 0},  // between S/2 and about 0.71 S: no centre inside
        {0.4, 1, 0},  // below S/2
        {-3, 1, 0},   // a negative rim radius holds nothing
    };
    for (const tiling& c : cases) {
        const double R = c.r_mm * mm, S = c.s_mm * mm;
        const double handle = build(st, h, {1010.0, R, S});
        const rect_table t = rects_of(st, h, handle);
        const aperture& a = ap(handle);
        EXPECT_EQ(a.name, "Single element piston transducer");
        ASSERT_EQ(a.physical.size(), 1u);
        EXPECT_EQ(a.physical[0].center.z, 0.0);
        EXPECT_EQ(t.count(), c.squares) << "R = " << c.r_mm << " mm, S = " << c.s_mm << " mm";
        for (std::size_t k = 0; k < t.count(); ++k) {
            const point3 p = t.center(k);
            EXPECT_LE(p.x * p.x + p.y * p.y, R * R);
            EXPECT_TRUE(on_half_grid(p.x, S) && on_half_grid(p.y, S)) << p.x << ", " << p.y;
            EXPECT_EQ(p.z, 0.0);
            EXPECT_NEAR(t.corner(k, 2).x - t.corner(k, 0).x, S, 1e-15);
            EXPECT_EQ(t.width(k), S);
            EXPECT_EQ(t.height(k), S);
            EXPECT_EQ(t.apodization(k), 1.0);
            if (k > 0) {  // rows from negative to positive y, within a row increasing x
                const point3 q = t.center(k - 1);
                // Rows lie S apart, so half of S tells a new row from rounding noise within the
                // same row.
                EXPECT_TRUE(q.y < p.y - S / 2 || (std::fabs(q.y - p.y) < S / 2 && q.x < p.x));
            }
        }
        free_aperture_handle(st, h, handle);
    }
    // Holds only because the loop frees each handle, including those without squares.
    EXPECT_EQ(st.bytes_in_use, bytes_at_start);
}

TEST_F(piston_concave, piston_of_five_millimetres_has_ten_rows_with_four_squares_at_the_edges) {
    const double handle = build(st, h, {1010.0, 5 * mm, 1 * mm});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 80u);
    EXPECT_NEAR(t.center(0).y, -4.5 * mm, 1e-15);
    EXPECT_NEAR(t.center(79).y, 4.5 * mm, 1e-15);
    const double edge_x[] = {-1.5, -0.5, 0.5, 1.5};
    // Rows hold 4, 8, 8, 10 and 10 squares and then the same in reverse, 80 in all, so the last
    // row starts at index 76.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(t.center(k).x, edge_x[k] * mm, 1e-15);
        EXPECT_NEAR(t.center(76 + k).x, edge_x[k] * mm, 1e-15);
        EXPECT_NEAR(t.center(76 + k).y, 4.5 * mm, 1e-15);
    }
    EXPECT_NEAR(t.center(4).y, -3.5 * mm, 1e-15);
    // focused far out on the axis
    EXPECT_EQ(ap(handle).focus_line[0].point.z, 100000.0);
}

TEST_F(piston_concave, concave_projects_the_piston_tiling_onto_its_sphere_and_focuses_at_its_centre) {
    const double R = 5 * mm, Rf = 20 * mm, S = 1 * mm;
    const double flat = build(st, h, {1010.0, R, S});
    const double bowl = build(st, h, {1011.0, R, Rf, S});
    const rect_table p = rects_of(st, h, flat);
    const rect_table c = rects_of(st, h, bowl);
    ASSERT_EQ(c.count(), p.count());
    EXPECT_EQ(ap(bowl).name, "Single element concave transducer");
    const point3 f = ap(bowl).focus_line[0].point;
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.y, 0.0);
    EXPECT_EQ(f.z, Rf);
    // Depth of the sphere that touches the origin and has its centre at z = Rf. With Rf 20 mm, a
    // square centred at (4.5, 1.5) mm gets 20 - sqrt(400 - 22.5), about 0.57 mm.
    auto on_sphere = [&](const point3& q) { return Rf - std::sqrt(Rf * Rf - q.x * q.x - q.y * q.y); };
    for (std::size_t k = 0; k < c.count(); ++k) {
        EXPECT_NEAR(c.center(k).x, p.center(k).x, 1e-15);
        EXPECT_NEAR(c.center(k).y, p.center(k).y, 1e-15);
        EXPECT_NEAR(c.center(k).z, on_sphere(c.center(k)), 1e-15);
        EXPECT_GE(c.center(k).z, 0.0);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(c.corner(k, j).x, p.corner(k, j).x, 1e-15);
            EXPECT_NEAR(c.corner(k, j).z, on_sphere(c.corner(k, j)), 1e-15);
        }
        // The width stays that of the flat square, although the corners now lie at different
        // depths.
        EXPECT_EQ(c.width(k), S);
    }
}

// The square centres step by S from -(m + 0.5)*S along y and from -(m2 + 0.5)*S along each
// row (accumulated); computing them from a count instead differs in the last bit for these
// sizes. The piston's corner 0 is the centre less S*0.5, the bowl's centre is the centre itself.
TEST_F(piston_concave, square_centres_are_accumulated_by_the_square_size_to_the_last_bit) {
    const double R = 3 * mm, S = 0.3 * mm, Rf = 20 * mm;
    std::vector<std::pair<double, double>> centres;
    bool accumulation_differs = false;
    // Here floor((2.996 - 0.15) / 0.3) = 9, so the rows run from -2.85 to 2.85 mm, 20 in all.
    const double m = std::floor((std::sqrt(R * R - S * S * 0.25) - S * 0.5) / S);
    int row = 0;
    for (double yc = -(m + 0.5) * S; yc <= R; yc += S, ++row) {
        accumulation_differs = accumulation_differs || yc != -(m + 0.5) * S + row * S;
        const double xr = std::sqrt(R * R - yc * yc);
        const double m2 = std::floor((xr - S * 0.5) / S);
        for (double xc = -(m2 + 0.5) * S; xc <= xr; xc += S) centres.emplace_back(xc, yc);
    }
    // If both ways of computing gave the same bits, the exact comparisons below could not tell
    // them apart, so any new sizes must keep this true.
    ASSERT_TRUE(accumulation_differs);
    const rect_table p = rects_of(st, h, build(st, h, {1010.0, R, S}));
    const rect_table c = rects_of(st, h, build(st, h, {1011.0, R, Rf, S}));
    ASSERT_EQ(p.count(), centres.size());
    ASSERT_EQ(c.count(), centres.size());
    for (std::size_t k = 0; k < centres.size(); ++k) {
        EXPECT_EQ(p.corner(k, 0).x, centres[k].first - S * 0.5) << "square " << k;
        EXPECT_EQ(p.corner(k, 0).y, centres[k].second - S * 0.5) << "square " << k;
        EXPECT_EQ(c.center(k).x, centres[k].first) << "square " << k;
        EXPECT_EQ(c.center(k).y, centres[k].second) << "square " << k;
    }
}

TEST_F(piston_concave, sizes_that_cannot_be_tiled_are_refused_before_anything_is_registered) {
    const std::string sizes = "Error: Element size must be positive and the radius finite";
    const std::string beyond = "Error: Concave transducer extends beyond its sphere";
    // A NaN or infinite argument is reported by its own name instead of by one of the two shared
    // messages. In the 19.9 mm case the rim is inside the 20 mm sphere, but a centre at (19.5,
    // 3.5) mm has its outer corner at (20, 4), about 20.4 mm out.
    const std::vector<refusal> cases = {
        {{1010.0, 5 * mm, 0.0}, sizes},
        {{1010.0, 5 * mm, -1 * mm}, sizes},
        {{1010.0, 5 * mm, NAN}, "Error: xdc_piston: ele_size must be finite (no NaN or Inf)"},
        {{1010.0, NAN, 1 * mm}, "Error: xdc_piston: radius must be finite (no NaN or Inf)"},
        {{1011.0, INFINITY, 20 * mm, 1 * mm}, "Error: xdc_concave: radius must be finite (no NaN or Inf)"},
        {{1011.0, 5 * mm, 20 * mm, INFINITY}, "Error: xdc_concave: ele_size must be finite (no NaN or Inf)"},
        {{1011.0, 25 * mm, 20 * mm, 1 * mm}, beyond},    // rim wider than the sphere
        {{1011.0, 19.9 * mm, 20 * mm, 1 * mm}, beyond},  // outer corners just past it
        {{1011.0, 5 * mm, 0.0, 1 * mm}, beyond},
        {{1011.0, 5 * mm, NAN, 1 * mm}, "Error: xdc_concave: focal_radius must be finite (no NaN or Inf)"},
        {{1010.0, 1000.0, 1e-6}, "Error: Not possible to allocate storage for signal"},  // capacity beyond 32 bits
        {{1010.0, 5 * mm}, "Internal Error 5: Too few parameters to define piston transducer"},
        {{1011.0, 5 * mm, 20 * mm}, "Internal Error 5: Too few parameters to define concave transducer"},
    };
    expect_refusals(*this, cases);
    expect_debug_names(*this, {{{1010.0, 1 * mm, 1 * mm}, "xdc_piston"}, {{1011.0, 1 * mm, 20 * mm, 1 * mm}, "xdc_concave"}});
}

}  // namespace
}  // namespace ekvara::testing
