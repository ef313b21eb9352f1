/*
 * Checks the command that builds a two-dimensional array from a grid size, element size, gaps and
 * an enable matrix. Each successful build returns a handle, through which the tests read the
 * rectangle table and, where needed, the aperture itself. Expected positions are worked out from
 * the grid formula, once to the last bit. The remaining cases send input that must be refused,
 * with the exact error text for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "support/fake_host.h"
#include "unit/constructor_checks.h"

namespace ekvara::testing {
namespace {

constexpr double mm = 1e-3;

struct array_2d : constructor_test {
    // NX = NY = 2, W = H = 1 mm, Kx = Ky = 0.5 mm, one rectangle per element.
    double grid_2x2(const arg& enable) {
        // The pitch is 1 + 0.5 = 1.5 mm, so the two positions on each axis lie at -0.75 and 0.75
        // mm.
        return build(st, h, {1002.0, 2.0, 2.0, mm, mm, 0.5 * mm, 0.5 * mm, enable, 1.0, 1.0, arg{0.0, 0.0, 0.03}});
    }
};

TEST_F(array_2d, enabled_positions_become_elements_in_y_major_order_above_one_half) {
    struct layout {
        const char* what;
        arg enable;  // NX rows (x index) by NY columns (y index)
        std::vector<std::pair<double, double>> centres_mm;
    };
    // The x index runs fastest in the expected centres. In the third case 0.51 stands at x index 0
    // and y index 1, which gives (-0.75, 0.75). A matrix that enables nothing is accepted and
    // gives an aperture without elements.
    const std::vector<layout> cases = {
        {"all enabled", arg::rows_of({{1, 1}, {1, 1}}), {{-0.75, -0.75}, {0.75, -0.75}, {-0.75, 0.75}, {0.75, 0.75}}},
        {"row 2, column 1 only", arg::rows_of({{0, 0}, {1, 0}}), {{0.75, -0.75}}},
        {"exactly 0.5 is off", arg::rows_of({{0.5, 0.51}, {0.5, 0.5}}), {{-0.75, 0.75}}},
        {"nothing above 0.5", arg::rows_of({{0, -1}, {0.5, 0.2}}), {}},
    };
    for (const layout& c : cases) {
        const double handle = grid_2x2(c.enable);
        const rect_table t = rects_of(st, h, handle);
        const aperture& a = *st.apertures[static_cast<std::size_t>(handle)];
        EXPECT_EQ(a.name, "2-dimensional array transducer");
        ASSERT_EQ(a.physical.size(), c.centres_mm.size()) << c.what;
        ASSERT_EQ(t.count(), c.centres_mm.size()) << c.what;
        EXPECT_EQ(a.apodization_line[0].values.size(), c.centres_mm.size());
        for (std::size_t k = 0; k < t.count(); ++k) {
            // Elements are numbered from 0 over the enabled positions only, so a lone enabled
            // position is element 0 wherever it lies in the grid.
            EXPECT_EQ(t.element(k), static_cast<int>(k));
            // The tolerance is a few units in the last place at this size, so only rounding may
            // differ.
            EXPECT_NEAR(t.element_center(k).x, c.centres_mm[k].first * mm, 1e-18) << c.what;
            EXPECT_NEAR(t.element_center(k).y, c.centres_mm[k].second * mm, 1e-18) << c.what;
            EXPECT_EQ(t.element_center(k).z, 0.0);
            EXPECT_NEAR(t.center(k).x, c.centres_mm[k].first * mm, 1e-18);
            EXPECT_NEAR(t.width(k), mm, 1e-18);
        }
        // Freed on each pass, so that the byte count after the loop can be compared with the one
        // at the start.
        free_aperture_handle(st, h, handle);
    }
    EXPECT_EQ(st.bytes_in_use, bytes_at_start);
}

TEST_F(array_2d, single_position_is_centred_and_sub_rectangles_run_row_by_row) {
    // W = 2 mm, H = 3 mm, nsx = 2, nsy = 3: index = row*nsx + column
    const double handle =
        build(st, h, {1002.0, 1.0, 1.0, 2 * mm, 3 * mm, 0.0, 0.0, arg{1.0}, 2.0, 3.0, arg{0.0, 0.0, 0.03}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(t.element_center(k).x, 0.0);
        EXPECT_EQ(t.element_center(k).y, 0.0);
        // Each sub-rectangle is 2/2 = 1 mm wide and 3/3 = 1 mm high. For k = 5 the column is 1 and
        // the row 2, which puts its centre at (0.5, 1.0) mm.
        EXPECT_NEAR(t.center(k).x, (k % 2 == 0 ? -0.5 : 0.5) * mm, 1e-18);
        EXPECT_NEAR(t.center(k).y, (static_cast<double>(k / 2) - 1.0) * mm, 1e-18);
        EXPECT_NEAR(t.width(k), 1 * mm, 1e-18);
        EXPECT_NEAR(t.height(k), 1 * mm, 1e-18);
        EXPECT_EQ(t.tan_xz(k), 0.0);
        EXPECT_EQ(t.tan_yz(k), 0.0);
    }
}

// Element centres come from the grid indices, -(NX - 1)*(W + Kx)*0.5 + (W + Kx)*j; stepping
// by the pitch instead differs in the last bit for these sizes.
TEST_F(array_2d, centres_are_computed_from_the_indices_to_the_last_bit) {
    const int NX = 8, NY = 3;
    const double W = 0.3 * mm, H = 0.4 * mm, Kx = 0.07 * mm, Ky = 0.03 * mm;
    const arg all_used = arg::matrix(NX, NY, std::vector<double>(NX * NY, 1.0));
    const double handle = build(st, h, {1002.0, 8.0, 3.0, W, H, Kx, Ky, all_used, 1.0, 1.0, arg{0.0, 0.0, 0.03}});
    const rect_table t = rects_of(st, h, handle);
    ASSERT_EQ(t.count(), static_cast<std::size_t>(NX * NY));
    const double px = W + Kx, py = H + Ky;
    // Guards the test itself: if other sizes made both ways of computing agree, the exact
    // comparisons below could no longer tell them apart, and the assertion stops the test.
    bool accumulation_differs = false;
    double stepped = -(NX - 1) * px * 0.5;
    for (int j = 0; j < NX; ++j, stepped += px)
        accumulation_differs = accumulation_differs || stepped != -(NX - 1) * px * 0.5 + px * j;
    ASSERT_TRUE(accumulation_differs);
    for (std::size_t k = 0; k < t.count(); ++k) {
        // With NX = 8, element 10 is x index 2 in y row 1.
        const int j = static_cast<int>(k) % NX, i = static_cast<int>(k) / NX;
        // Exact equality depends on the order of the operations. Rewriting this expression in an
        // algebraically equal form can change the last bit and fail the test.
        EXPECT_EQ(t.element_center(k).x, -(NX - 1) * px * 0.5 + px * j) << "element " << k;
        EXPECT_EQ(t.element_center(k).y, -(NY - 1) * py * 0.5 + py * i) << "element " << k;
    }
}

TEST_F(array_2d, unsafe_input_is_refused_before_anything_is_registered) {
    const arg f{0.0, 0.0, 0.03};
    // A NaN in the enable matrix needs its own refusal, because NaN > 0.5 is false and the
    // position would otherwise just be off. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits;
    // the storage error shows that the size is judged before the single enable value is counted.
    // The last row leaves out the focus.
    const std::vector<refusal> cases = {
        {{1002.0, 2.0, 2.0, mm, mm, 0.0, 0.0, arg{1, 1, 1}, 1.0, 1.0, f}, "Error: Enable matrix must have NX times NY values"},
        {{1002.0, 2.0, 2.0, mm, mm, 0.0, 0.0, arg::empty(), 1.0, 1.0, f}, "Error: Enable matrix must have NX times NY values"},
        {{1002.0, 0.0, 2.0, mm, mm, 0.0, 0.0, arg{1, 1}, 1.0, 1.0, f},
         "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg{1}, 1.0, 0.0, f},
         "Error: Number of elements, rows and sub-elements must be at least 1"},
        {{1002.0, 1.0, 1.0, NAN, mm, 0.0, 0.0, arg{1}, 1.0, 1.0, f}, "Error: xdc_2d_array: width must be finite (no NaN or Inf)"},
        {{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg{NAN}, 1.0, 1.0, f}, "Error: xdc_2d_array: enabled must be finite (no NaN or Inf)"},
        {{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg{1}, 1.0, 1.0, arg{0.0, INFINITY, 0.03}},
         "Error: xdc_2d_array: focus must be finite (no NaN or Inf)"},
        {{1002.0, 65536.0, 65536.0, mm, mm, 0.0, 0.0, arg{1}, 1.0, 1.0, f},
         "Error: Not possible to allocate storage for signal"},
        {{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg::cell(), 1.0, 1.0, f}, "Error: xdc_2d_array: enabled must be a real number or matrix, not cell"},
        {{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg{1}, 1.0, 1.0}, "Internal Error 5: Too few parameters to define 2d array transducer"},
    };
    expect_refusals(*this, cases);
    expect_debug_names(*this, {{{1002.0, 1.0, 1.0, mm, mm, 0.0, 0.0, arg{1.0}, 1.0, 1.0, f}, "xdc_2d_array"}});
}

}  // namespace
}  // namespace ekvara::testing
