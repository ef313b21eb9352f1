/*
 * Checks the two commands that report on an aperture: 1100, which prints a listing, and 1101,
 * which returns a matrix. A test makes its own simulator and host, adds apertures through the
 * fixture, changes them with other commands, then reads the text with h.take() or the matrix from
 * h.results. Most listings are compared in full, so spaces at line ends count. header supplies the
 * opening that the listings share, and a test that changes one of its lines has to adjust the
 * expected text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "aperture_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Expected opening for an aperture whose settings are untouched; the number of elements is the one
// part that varies. The creation time is fixed text, so the fixture has to supply a constant one.
std::string header(int n_physical) {
    return "Aperture name: Test aperture \n"
           "Created: Tue Dec 22 16:17:22 2026\n \n"
           "Impulse response consists of 1 samples\n"
           "Excitation response consists of 1 samples\n"
           "All elements uses same excitation\n"
           "No quantization of phase delays are used.\n"
           "Aperture uses the rigid baffle boundary condition\n"
           "The reference point for focusing is at  (x,y,z) = (    0.0000,     0.0000,     0.0000) mm\n"
           "The aperture consists of " + std::to_string(n_physical) + " physical elements. \n";
}

std::vector<point3> five_elements() {
    // Five elements are one more than fit on a line of delays and exactly a full line of weights,
    // so both kinds of line break get exercised.
    return {{-2e-3, 0, 0}, {-1e-3, 0, 0}, {0, 0, 0}, {1e-3, 0, 0}, {2e-3, 0, 0}};
}

TEST(report, focus_time_line_prints_four_delays_a_line_and_dynamic_directions) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, five_elements());
    // Sets the delays directly at 1 us. No focal point belongs to them, and the listing shows it
    // as zeros.
    ASSERT_TRUE(h.call(st, {1061.0, 0.0, arg(1e-6), arg{1e-6, 2e-6, 3e-6, 4e-6, -5e-6}}));
    // The angles are in radians and are printed as 30 and -45 degrees. The entry comes after the
    // one at 1 us, which keeps the time line in ascending order.
    add_dynamic_focus(*st.apertures[0], 2e-6, M_PI / 6, -M_PI / 4);
    // Selector 2 picks the focusing section; the header is printed with it.
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 2.0}));
    // Times are printed in microseconds but delays in seconds, so 1e-6 appears as 1.0000 in one
    // place and 1.000e-06 in the other. The fifth delay wraps to an indented second line.
    EXPECT_EQ(h.take(), header(5) +
                            "\nTime line for focusing:\n"
                            "Time [us]  Focal point [mm] or focal direction \n"
                            "  1.0000   (  0.0000,   0.0000,   0.0000) \n"
                            "Delay times [s] (Element: Value) \n"
                            "            (  1,  1.000e-06)  (  2,  2.000e-06)  (  3,  3.000e-06)  (  4,  4.000e-06)  \n"
                            "            (  5, -5.000e-06)  \n"
                            "Time [us]  Focal point [mm] or focal direction \n"
                            "  2.0000  Dynamic along:   30.0000 deg. (z-x),  -45.0000 deg. (z-y)) \n");
}

TEST(report, point_focus_prints_its_focal_point_in_mm) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});
    // Coordinates go in as metres: 0.03 comes out as 30.0000 mm.
    ASSERT_TRUE(h.call(st, {1060.0, 0.0, arg(0.0), arg{1e-3, -2e-3, 0.03}}));
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 2.0}));
    const std::string text = h.take();
    // A search is enough here, as the test is about the focal point and not about the delays
    // worked out from it.
    EXPECT_NE(text.find("  0.0000   (  1.0000,  -2.0000,  30.0000) \n"), std::string::npos) << text;
}

TEST(report, apodization_time_line_prints_five_weights_a_line) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, five_elements());
    // Two times with one row of weights for each; the second, 1e-5 s, is printed as 10.0000 us.
    ASSERT_TRUE(h.call(st, {1070.0, 0.0, arg::column({0.0, 1e-5}),
                            arg::rows_of({{1, 0.5, 0.25, 0.125, 0.0625}, {0, 0, 1, 0, 0}})}));
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 3.0}));
    // After the fifth weight the line is broken and the next one indented at once. With exactly
    // five elements nothing follows, which leaves the line holding just twelve spaces.
    EXPECT_EQ(h.take(), header(5) +
                            "Time line for apodization:\n"
                            "Time [us]  Apodization (Element: Value)\n"
                            "   0.0000   (  1, 1.0000)  (  2, 0.5000)  (  3, 0.2500)  (  4, 0.1250)  (  5, 0.0625)  \n"
                            "            \n"
                            "  10.0000   (  1, 0.0000)  (  2, 0.0000)  (  3, 1.0000)  (  4, 0.0000)  (  5, 0.0000)  \n"
                            "            \n");
}

TEST(report, elements_section_lists_rectangles_in_mm) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{1e-3, 0, 0}});
    // Gives element 1 its own three-sample excitation, which changes a line in the header as well
    // as adding one to the element's section.
    ASSERT_TRUE(h.call(st, {1082.0, 0.0, arg(1.0), arg{1.0, -1.0, 0.5}}));
    // Sets the weight of the element's single rectangle, shown below as 0.7500.
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, arg(1.0), arg{0.75}}));
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 1.0}));
    std::string expected = header(1);
    // 34 is the length of the replaced line with its newline. If header's wording changes so that
    // the line isn't found, replace throws instead of comparing the wrong text.
    expected.replace(expected.find("All elements uses same excitation\n"), 34,
                     "Physical elements uses individual excitation\n");
    // The rectangle is 1 mm x 2 mm around (1, 0, 0) mm, so its corners run from 0.50 to 1.50 in x
    // and from -1.00 to 1.00 in y.
    expected +=
        "Physical element number 1 consists of 1 rectangles and 0 triangles and 0 line elements \n"
        "The center point is at (x,y,z) = (    1.0000,     0.0000,     0.0000) mm. \n"
        "    This physical element uses an individual excitation with 3 samples\n"
        "    Rectangular elements are given by (all measures in mm):\n"
        "    Unit vectors \n"
        "    No.     Width    Height   Apodization    tan_xz     tan_yz\n"
        "       1    1.0000    2.0000    0.7500       0.0000    0.0000 \n"
        "    Center points are given by (all measures in mm):  \n"
        "    No.         Center\n"
        "       1  (   1.0000,    0.0000,    0.0000)  \n"
        "    Corners are given by (all measures in mm):  \n"
        "    No.                (1)                      (2)                      (3)                      (4) \n"
        "       1  (  0.50,  -1.00,   0.00) (  0.50,   1.00,   0.00) (  1.50,   1.00,   0.00) (  1.50,  -1.00,   0.00) \n";
    EXPECT_EQ(h.take(), expected);
}

TEST(report, header_shows_quantization_baffle_and_reference_point) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});
    // Given in seconds and printed in nanoseconds: 2.5e-9 becomes 2.5000 ns.
    ASSERT_TRUE(h.call(st, {1065.0, 0.0, 2.5e-9}));
    ASSERT_TRUE(h.call(st, {1066.0, 0.0, 1.0}));
    ASSERT_TRUE(h.call(st, {1063.0, 0.0, arg{1e-3, 0.0, -12.5e-3}}));
    // Three samples for the impulse response; the excitation keeps its single one, so the two
    // header lines can't be mixed up unnoticed.
    ASSERT_TRUE(h.call(st, {1050.0, 0.0, arg{1.0, 2.0, 3.0}}));
    // Throws away anything printed so far, so the loop compares the listing alone.
    h.take();
    // Selectors outside 0...3, NaN and huge ones included, show the header only.
    for (double selector : {7.0, -1.0, 3.5, nan, 1e300}) {
        // An unknown selector still succeeds here, whereas 1101 refuses an unknown kind.
        ASSERT_TRUE(h.call(st, {1100.0, 0.0, selector}));
        EXPECT_EQ(h.take(),
                  "Aperture name: Test aperture \n"
                  "Created: Tue Dec 22 16:17:22 2026\n \n"
                  "Impulse response consists of 3 samples\n"
                  "Excitation response consists of 1 samples\n"
                  "All elements uses same excitation\n"
                  "Quantized phase delay is used. Quantization =     2.5000 ns\n"
                  "Aperture uses the soft-baffle boundary condition\n"
                  "The reference point for focusing is at  (x,y,z) = (    1.0000,     0.0000,   -12.5000) mm\n"
                  "The aperture consists of 1 physical elements. \n")
            << selector;
    }
}

TEST(report, everything_comes_in_order_and_debug_announces_the_worker) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, {{0, 0, 0}});
    // Switched on after the aperture is in place, so that the first message belongs to the command
    // being tested.
    st.debug = 1;
    // 0.4 counts as selector 0, which prints all the sections.
    ASSERT_TRUE(h.call(st, {1100.0, 0.0, 0.4}));
    const std::string text = h.take();
    const char* in_order[] = {"Ekvara debug message: Showing aperture. Calling xdc_show \n",
                              "Ekvara debug message: Entering xdc_show\n", "Aperture name:",
                              "Physical element number 1", "\nTime line for focusing:\n",
                              "Time line for apodization:\n"};
    std::size_t at = 0;
    for (const char* piece : in_order) {
        const std::size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        // The next search starts from this match, so a piece that appears only earlier in the text
        // is not found and the test fails.
        at = found;
    }
    // 58 is the length of the first message including its newline; the loop alone would accept
    // text before it.
    EXPECT_EQ(text.compare(0, 58, in_order[0]), 0);

    // This command prints nothing but its debug messages, as its data goes into the results.
    ASSERT_TRUE(h.call(st, {1101.0, 0.0, 5.0}));
    EXPECT_EQ(h.take(),
              "Ekvara debug message: Getting aperture information. Calling xdc_get \n"
              "Ekvara debug message: Entering xdc_get\n");
}

TEST(report, get_rectangles_in_si_units) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    // The last argument asks for two rectangles per element, making four in all and so four
    // columns below.
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}}, 2);
    // One delay for each rectangle of element 2. Element 1 is left alone so that the last check
    // can find its delay still 0.
    ASSERT_TRUE(h.call(st, {1081.0, 0.0, arg(2.0), arg{1e-7, 2e-7}}));
    ASSERT_TRUE(h.call(st, {1080.0, 0.0, arg(2.0), arg{0.5, 0.25}}));
    ASSERT_TRUE(h.call(st, {1101.0, 0.0, 1.0}));
    const result_matrix& m = h.results[0];
    ASSERT_EQ(m.rows, 26u);
    ASSERT_EQ(m.cols, 4u);
    // The second rectangle of the second element: centre (1, 2, 0) mm, 1 mm x 2 mm.
    const double expected[26] = {1, 1, 1e-3, 2e-3, 0.25, 0, 0, 1e-3, 2e-3, 0,
                                 0.5e-3, 1e-3, 0, 0.5e-3, 3e-3, 0, 1.5e-3, 3e-3, 0, 1.5e-3, 1e-3, 0,
                                 2e-7, 1e-3, 0, 0};
    // From row 0: element and rectangle index, width, height and weight; the rectangle's centre is
    // in rows 7 to 9, its corners in 10 to 21, its delay in 22 and the element's centre in 23 to
    // 25. The second rectangle sits 2 mm, one height, above the first, so its corners run from 1
    // mm to 3 mm in y.
    for (std::size_t r = 0; r < 26; ++r) EXPECT_DOUBLE_EQ(m(r, 3), expected[r]) << "row " << r + 1;
    // Indices in the matrix count from 0, although 1080 and 1081 above call the second element 2.
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(m(1, 1), 1.0);
    EXPECT_EQ(m(0, 2), 1.0);
    EXPECT_EQ(m(22, 2), 1e-7);
    EXPECT_EQ(m(22, 0), 0.0);
}

TEST(report, get_shapes_by_kind) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    add_test_aperture(st, five_elements());
    // An aperture with two elements and no rectangles, for the shapes of empty answers.
    add_test_aperture(st, {{0, 0, 0}, {1e-3, 0, 0}}, 0);
    struct row { double handle; double kind; std::size_t rows, cols; };
    // Kinds 4 and 5 give the time followed by one value per element: 1 + 5 = 6 rows for the first
    // aperture, 1 + 2 = 3 for the second. 4.4 is taken as 4. With nothing to list, the row count
    // stays and the columns drop to 0.
    for (const row& r : {row{0, 1, 26, 5}, row{0, 2, 15, 0}, row{0, 4, 6, 1}, row{0, 5, 6, 1}, row{0, 4.4, 6, 1},
                         row{1, 1, 26, 0}, row{1, 2, 15, 0}, row{1, 5, 3, 1}}) {
        ASSERT_TRUE(h.call(st, {1101.0, r.handle, r.kind}));
        // An answer without columns must still be handed over as a result, not left out.
        ASSERT_EQ(h.results.count(0), 1u) << r.kind;
        EXPECT_EQ(h.results[0].rows, r.rows) << r.kind;
        EXPECT_EQ(h.results[0].cols, r.cols) << r.kind;
    }
    ASSERT_TRUE(h.call(st, {1101.0, 1.0, 5.0}));
    // Time 0, then a weight of 1 for each of the two elements.
    EXPECT_EQ(h.results[0].data, (std::vector<double>{0.0, 1.0, 1.0}));

    // Kinds that name nothing are refused, 3 among them: no silent empty answer.
    for (double kind : {3.0, 0.0, 6.0, -1.0, nan, 1e300}) {
        EXPECT_FALSE(h.call(st, {1101.0, 0.0, kind}));
        EXPECT_EQ(h.error, "Error: xdc_get: info must be 1 (rectangles), 2 (triangles), 4 (focus) or 5 (apodization)")
            << kind;
        EXPECT_TRUE(h.results.empty()) << kind;
    }

    ASSERT_TRUE(h.call(st, {1040.0, 0.0}));
    // A freed handle is refused by both commands, even though selector 1 is valid for either.
    for (double code : {1100.0, 1101.0}) {
        EXPECT_FALSE(h.call(st, {code, 0.0, 1.0}));
        EXPECT_EQ(h.error, "Ekvara error: This aperture has been freed and is not defined");
    }
}

}  // namespace
}  // namespace ekvara::testing
