// The response of bounding-line elements against the exact spatial impulse response of flat
// convex regions: c/(2 pi) times the angle of the circle of radius sqrt((ct)^2 - h^2) about
// the projection of the field point that lies inside the region, as the mean over each
// sampling interval. The reference here finds that angle as 2 pi minus the union of the arcs
// cut off by each half-plane of the region (an arc of half-width acos(d/rho) about the
// outward normal) and integrates it over time by composite Simpson quadrature between the
// times at which it has kinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "aperture/aperture.h"
#include "calc/element_response.h"
#include "field_fixture.h"
#include "lines/line_response.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

constexpr double two_pi = 2 * M_PI;

// A convex polygon in the plane z = 0, corners counter-clockwise.
struct polygon {
    std::vector<point3> corners;
};

// The angle (rad) of the circle of radius rho about q that lies inside the polygon.
double inside_angle(const polygon& poly, const point3& q, double rho) {
    std::vector<std::pair<double, double>> cut;  // outside arcs as [from, to) in [0, 2 pi)
    const std::size_t n = poly.corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const point3& P = poly.corners[k];
        const point3& Q = poly.corners[(k + 1) % n];
        const double len = std::sqrt((Q.x - P.x) * (Q.x - P.x) + (Q.y - P.y) * (Q.y - P.y));
        const double nx = -(Q.y - P.y) / len, ny = (Q.x - P.x) / len;  // inward normal
        const double d = nx * (q.x - P.x) + ny * (q.y - P.y);          // distance of q inside
        if (d >= rho) continue;
        if (d <= -rho) return 0.0;
        const double mid = std::atan2(-ny, -nx);
        const double half = std::acos(d / rho);
        double from = mid - half;
        while (from < 0) from += two_pi;
        const double to = from + 2 * half;
        if (to <= two_pi) {
            cut.emplace_back(from, to);
        } else {
            cut.emplace_back(from, two_pi);
            cut.emplace_back(0.0, to - two_pi);
        }
    }
    std::sort(cut.begin(), cut.end());
    double covered = 0.0, reach = 0.0;
    for (const auto& [from, to] : cut) {
        const double lo = std::max(from, reach);
        if (to > lo) covered += to - lo;
        reach = std::max(reach, to);
    }
    return two_pi - covered;
}

// The times (s) at which the inside angle of P has kinks: the first arrival when P lies over
// the polygon, the corners, and the feet of the perpendiculars that fall on an edge.
std::vector<double> kink_times(const polygon& poly, const point3& P, double c) {
    const double h2 = P.z * P.z;
    std::vector<double> t;
    if (inside_angle(poly, P, 1e-12) == two_pi) t.push_back(std::fabs(P.z) / c);
    const std::size_t n = poly.corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const point3& A = poly.corners[k];
        const point3& B = poly.corners[(k + 1) % n];
        t.push_back(std::sqrt(h2 + (A.x - P.x) * (A.x - P.x) + (A.y - P.y) * (A.y - P.y)) / c);
        const double ex = B.x - A.x, ey = B.y - A.y;
        const double s = ((P.x - A.x) * ex + (P.y - A.y) * ey) / (ex * ex + ey * ey);
        if (s > 0 && s < 1) {
            const double fx = A.x + s * ex - P.x, fy = A.y + s * ey - P.y;
            t.push_back(std::sqrt(h2 + fx * fx + fy * fy) / c);
        }
    }
    return t;
}

// The exact spatial impulse response c/(2 pi) * angle at time t.
double exact_response(const polygon& poly, const point3& P, double c, double t) {
    const double rho2 = c * t * c * t - P.z * P.z;
    if (rho2 <= 0) return 0.0;
    return c / two_pi * inside_angle(poly, P, std::sqrt(rho2));
}

// Integral of the response over [a, b] with no kink inside: Simpson's rule in s for
// t = a + (b - a)(1 - cos(pi s))/2, which smooths the square-root onsets at both ends.
double piece_integral(const polygon& poly, const point3& P, double c, double a, double b) {
    const int n = 256;
    double sum = 0.0;
    for (int j = 0; j <= n; ++j) {
        const double s = static_cast<double>(j) / n;
        const double t = a + (b - a) * (1 - std::cos(M_PI * s)) / 2;
        const double dt = (b - a) * M_PI * std::sin(M_PI * s) / 2;
        const double w = (j == 0 || j == n) ? 1 : (j % 2 ? 4 : 2);
        sum += w * exact_response(poly, P, c, t) * dt;
    }
    return sum / (3.0 * n);
}

// Mean of the exact response over the sampling interval centred on sample g.
double exact_sample(const polygon& poly, const point3& P, double c, double fs, int64_t g) {
    const double a = (static_cast<double>(g) - 0.5) / fs, b = (static_cast<double>(g) + 0.5) / fs;
    std::vector<double> cuts = {a, b};
    for (double t : kink_times(poly, P, c))
        if (t > a && t < b) cuts.push_back(t);
    std::sort(cuts.begin(), cuts.end());
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) sum += piece_integral(poly, P, c, cuts[k], cuts[k + 1]);
    return sum * fs;
}

// The exact sample means over the span of `got` and one sample beyond either end.
field_column exact_column(const polygon& poly, const point3& P, double c, double fs, const field_column& got) {
    field_column e;
    e.start = got.start - 1;
    for (int64_t g = e.start; g <= got.start + static_cast<int64_t>(got.samples.size()); ++g)
        e.samples.push_back(exact_sample(poly, P, c, fs, g));
    return e;
}

// How close the samples come to the exact means: the largest error relative to the largest
// exact sample, and the error of the sum of all samples relative to that sum. The integration
// accepts a piece when its last Romberg correction is within a thousandth of the piece's
// integral and takes a piece shorter than a twentieth of a sample as one trapezoid; at the
// square-root onsets where the circle reaches a line or a corner that leaves up to about a
// thousandth of the peak in the sample holding the onset (most points: a few parts in 10^4),
// a few parts in 10^5 in the others near it, and less than that in the sum. (With the
// acceptance tightened, the samples of these cases agree to 1e-7, but for those holding a
// one-trapezoid piece.)
struct sample_errors {
    double largest = 0.0;
    double total = 0.0;
};

sample_errors compare(const field_column& got, const field_column& expected) {
    double peak = 0.0, sum_got = 0.0, sum_expected = 0.0;
    for (double v : expected.samples) peak = std::max(peak, std::fabs(v));
    sample_errors e;
    for (std::size_t j = 0; j < expected.samples.size(); ++j) {
        const int64_t k = expected.start + static_cast<int64_t>(j) - got.start;
        const double v = (k >= 0 && k < static_cast<int64_t>(got.samples.size())) ? got.samples[k] : 0.0;
        e.largest = std::max(e.largest, std::fabs(v - expected.samples[j]) / peak);
        sum_got += v;
        sum_expected += expected.samples[j];
    }
    e.total = std::fabs(sum_got - sum_expected) / std::fabs(sum_expected);
    return e;
}

struct line_response : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override { init_quiet(st, h); }

    // A 2 x 3 mm rectangle about (0.2, -0.1) mm in z = 0; rectangle_as_lines gives it to 1021,
    // converts it to lines and returns its handle.
    polygon rect{{{-0.8e-3, -1.6e-3, 0}, {1.2e-3, -1.6e-3, 0}, {1.2e-3, 1.4e-3, 0}, {-0.8e-3, 1.4e-3, 0}}};
    double rectangle_as_lines() {
        const double x0 = -0.8e-3, x1 = 1.2e-3, y0 = -1.6e-3, y1 = 1.4e-3;
        const std::vector<double> row = {1, x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0, 1, 2e-3, 3e-3, 0.2e-3, -0.1e-3, 0};
        EXPECT_TRUE(h.call(st, {1021.0, arg::matrix(1, 19, row), arg{0.0, 0.0, 0.0}, arg{0.0, 0.0, 0.03}})) << h.error;
        const double handle = h.results.at(0).data[0];
        EXPECT_TRUE(h.call(st, {1031.0, handle}));
        return handle;
    }
    field_column response(double handle, const point3& P) {
        return run_field(st, h, {4001.0, handle, field_points({P})});
    }
    // The samples of `got` against the exact means of the region at P.
    void expect_exact(const field_column& got, const polygon& region, const point3& P) {
        ASSERT_GT(got.samples.size(), 3u);
        const sample_errors e = compare(got, exact_column(region, P, st.c, st.fs, got));
        EXPECT_LT(e.largest, 1.5e-3);
        EXPECT_LT(e.total, 1e-4);
    }
};

TEST_F(line_response, converted_rectangle_gives_the_exact_rectangle_response) {
    const double handle = rectangle_as_lines();
    const struct {
        const char* where;
        point3 P;
    } cases[] = {
        {"on axis", {0.2e-3, -0.1e-3, 5e-3}},
        {"above the interior, y off the centre", {0.9e-3, 1.1e-3, 3e-3}},
        {"outside, beside an edge", {2.5e-3, 0.4e-3, 4e-3}},
        {"outside, beyond a corner", {-2e-3, -3e-3, 2e-3}},
        {"off axis, far", {6e-3, -4e-3, 25e-3}},
        {"below the plane", {0.9e-3, 1.1e-3, -3e-3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        expect_exact(response(handle, c.P), rect, c.P);
    }
    // A point below the plane sees the same response as its mirror image above it.
    const field_column above = response(handle, {0.9e-3, 1.1e-3, 3e-3});
    const field_column below = response(handle, {0.9e-3, 1.1e-3, -3e-3});
    EXPECT_EQ(above.start, below.start);
    EXPECT_EQ(above.samples, below.samples);
}

// A rectangle tilted out of z = 0, as convex and elevation-focused arrays make them, is
// brought into its own plane: its response is the flat one at the point seen from that plane.
TEST_F(line_response, tilted_rectangles_answer_from_their_own_plane) {
    const double w = 1e-3, ht = 2e-3;
    const polygon local{{{-w / 2, -ht / 2, 0}, {w / 2, -ht / 2, 0}, {w / 2, ht / 2, 0}, {-w / 2, ht / 2, 0}}};
    const point3 C{1e-3, -0.5e-3, 0.4e-3};
    const struct {
        const char* tilt;
        double about_y, about_x;  // rad
    } tilts[] = {{"about y, as a convex array", 0.35, 0.0}, {"about x, as an elevation focus", 0.0, -0.25}};
    for (const auto& t : tilts) {
        SCOPED_TRACE(t.tilt);
        // Local (u, v, n) to the aperture frame: a turn about y by about_y, then about x.
        const double cy = std::cos(t.about_y), sy = std::sin(t.about_y);
        const double cx = std::cos(t.about_x), sx = std::sin(t.about_x);
        auto place = [&](double u, double v, double n) {
            const double x1 = u * cy + n * sy, z1 = -u * sy + n * cy;
            return point3{C.x + x1, C.y + v * cx - z1 * sx, C.z + v * sx + z1 * cx};
        };
        auto local_of = [&](const point3& P) {
            const double dx = P.x - C.x, dy = P.y - C.y, dz = P.z - C.z;
            const double v = dy * cx + dz * sx, z1 = -dy * sx + dz * cx;
            return point3{dx * cy - z1 * sy, v, dx * sy + z1 * cy};
        };
        const point3 c[4] = {place(-w / 2, -ht / 2, 0), place(-w / 2, ht / 2, 0), place(w / 2, ht / 2, 0),
                             place(w / 2, -ht / 2, 0)};
        std::vector<double> row = {1};
        for (const point3& k : c) row.insert(row.end(), {k.x, k.y, k.z});
        row.insert(row.end(), {1, w, ht, C.x, C.y, C.z});
        ASSERT_TRUE(h.call(st, {1021.0, arg::matrix(1, 19, row), arg{0.0, 0.0, 0.0}, arg{0.0, 0.0, 0.03}})) << h.error;
        const double handle = h.results.at(0).data[0];
        ASSERT_TRUE(h.call(st, {1031.0, handle}));
        for (const point3& P : {point3{1.5e-3, 0.2e-3, 4e-3}, point3{-2e-3, -1e-3, 6e-3}}) {
            const point3 q = local_of(P);
            expect_exact(response(handle, P), local, q);
        }
    }
}

// The same rectangle as triangles: both kinds integrate the exact angle of the arriving circle
// on the same sample grid, each to the thousandth the integration accepts.
TEST_F(line_response, line_response_agrees_with_the_triangle_response_of_the_same_rectangle) {
    const double lines = rectangle_as_lines();
    const double x0 = -0.8e-3, x1 = 1.2e-3, y0 = -1.6e-3, y1 = 1.4e-3;
    const std::vector<double> row = {1, x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0, 1, 2e-3, 3e-3, 0.2e-3, -0.1e-3, 0};
    ASSERT_TRUE(h.call(st, {1021.0, arg::matrix(1, 19, row), arg{0.0, 0.0, 0.0}, arg{0.0, 0.0, 0.03}})) << h.error;
    const double triangles = h.results.at(0).data[0];
    ASSERT_TRUE(h.call(st, {1030.0, triangles}));
    for (const point3& P : {point3{0.2e-3, -0.1e-3, 5e-3}, point3{0.9e-3, 1.1e-3, 3e-3}, point3{2.5e-3, 0.4e-3, 4e-3},
                            point3{6e-3, -4e-3, 25e-3}}) {
        const field_column l = response(lines, P);
        const field_column t = response(triangles, P);
        EXPECT_EQ(l.start, t.start);
        const sample_errors e = compare(l, t);
        EXPECT_LT(e.largest, 1e-3);
        EXPECT_LT(e.total, 1e-4);
    }
}

// A regular hexagon from six bounding lines, two of them vertical.
TEST_F(line_response, hexagon_of_six_lines_gives_its_exact_response) {
    polygon hex;
    const double R = 1.5e-3, cx = 0.5e-3, cy = -0.3e-3;
    for (int k = 0; k < 6; ++k) {
        const double a = (30.0 + 60.0 * k) * M_PI / 180.0;
        hex.corners.push_back({cx + R * std::cos(a), cy + R * std::sin(a), 0.0});
    }
    std::vector<double> m;  // rows of 1022, built column by column below
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < 6; ++k) {
        const point3& P = hex.corners[k];
        const point3& Q = hex.corners[(k + 1) % 6];
        if (std::fabs(P.x - Q.x) < 1e-12) {
            rows.push_back({1, 1, 0, 1, P.x, cx < P.x ? 1.0 : 0.0});
        } else {
            const double slope = (Q.y - P.y) / (Q.x - P.x), b = P.y - slope * P.x;
            rows.push_back({1, 1, slope, 0, b, cy > slope * cx + b ? 1.0 : 0.0});
        }
    }
    for (std::size_t c = 0; c < 6; ++c)
        for (const auto& r : rows) m.push_back(r[c]);
    ASSERT_TRUE(h.call(st, {1022.0, arg::matrix(6, 6, m), arg{0.0, 0.0, 0.0}, arg{0.0, 0.0, 0.03}})) << h.error;
    const double handle = h.results.at(0).data[0];
    ASSERT_EQ(st.apertures[0]->physical[0].line_elements[0].n_crossings(), 6);
    for (const point3& P : {point3{0.9e-3, 0.2e-3, 4e-3}, point3{2.6e-3, -0.1e-3, 3e-3}, point3{cx, cy, 10e-3}}) {
        expect_exact(response(handle, P), hex, P);
    }
}

// The last sample of an element response holds the whole running integral of the inside
// angle, unscaled: the integral over the surface of 1/r, divided by c, has a closed form for
// a rectangle.
TEST_F(line_response, last_sample_holds_the_unscaled_integral) {
    rectangle_as_lines();
    const line_element& el = st.apertures[0]->physical[0].line_elements[0];
    const point3 P{0.9e-3, 1.1e-3, 3e-3};
    auto F = [&](double x, double y) {
        const double z = P.z, r = std::sqrt(x * x + y * y + z * z);
        return x * std::log(y + r) + y * std::log(x + r) - z * std::atan(x * y / (z * r));
    };
    const double x0 = -0.8e-3 - P.x, x1 = 1.2e-3 - P.x, y0 = -1.6e-3 - P.y, y1 = 1.4e-3 - P.y;
    const double surface_integral = F(x1, y1) - F(x0, y1) - F(x1, y0) + F(x0, y0);
    line_solution sol;
    const signal_ptr s = line_element_response(st, P, el, 0.0, sol);
    ASSERT_TRUE(s);
    int last = s->n - 1;
    while (last > 0 && s->data[last] == 0.0) --last;
    EXPECT_NEAR(s->data[last], surface_integral / st.c, 1e-4 * surface_integral / st.c);
}

// The delay is applied rounded to the nearest whole sample: 2.7 samples move the response by 3.
TEST_F(line_response, delay_of_2_7_samples_moves_the_response_by_3) {
    const double handle = rectangle_as_lines();
    const point3 P{2.5e-3, 0.4e-3, 4e-3};
    const field_column plain = response(handle, P);
    ASSERT_TRUE(h.call(st, {1061.0, handle, arg(0.0), arg(2.7 / st.fs)}));
    field_column moved = response(handle, P);
    moved.start -= 3;
    expect_same_samples(moved, plain, 1e-12, "moved back by 3");
}

// Through calc_h on several threads the samples are those of one thread, bit for bit.
TEST_F(line_response, several_threads_give_the_samples_of_one) {
    const double handle = rectangle_as_lines();
    std::vector<point3> points;
    for (int k = 0; k < 40; ++k) points.push_back({-3e-3 + 0.15e-3 * k, 0.05e-3 * k, 2e-3 + 0.1e-3 * k});
    st.worker_threads = 1;
    ASSERT_TRUE(h.call(st, {4001.0, handle, field_points(points)}));
    const result_matrix one = h.results.at(0);
    st.worker_threads = 4;
    ASSERT_TRUE(h.call(st, {4001.0, handle, field_points(points)}));
    EXPECT_EQ(h.results.at(0).data, one.data);
}

// An element without lines, or one whose time list is too short, contributes nothing; the
// other elements of the aperture are computed as before.
TEST_F(line_response, empty_elements_contribute_nothing) {
    const std::vector<double> square = {// element 2 of physical element 1, element 1 left empty
                                        1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 0, 0,
                                        0, 1e-3, 0, 1e-3, 0, 1, 1, 0};
    ASSERT_TRUE(h.call(st, {1022.0, arg::matrix(4, 6, square), arg{0.0, 0.0, 0.0}, arg{0.0, 0.0, 0.03}})) << h.error;
    const polygon sq{{{0, 0, 0}, {1e-3, 0, 0}, {1e-3, 1e-3, 0}, {0, 1e-3, 0}}};
    const point3 P{0.3e-3, 0.6e-3, 2e-3};
    expect_exact(response(0.0, P), sq, P);

    line_solution sol;
    const line_element& empty = st.apertures[0]->physical[0].line_elements[0];
    EXPECT_FALSE(line_element_response(st, P, empty, 0.0, sol));
    const line_element& el = st.apertures[0]->physical[0].line_elements[1];
    try {
        line_element_response(st, P, el, std::numeric_limits<double>::quiet_NaN(), sol);
        FAIL() << "a NaN delay was accepted";
    } catch (const host_error& e) {
        EXPECT_STREQ(e.what(), "Error: Time or sample index out of range in field calculation");
    }
}

// calc_scat_all takes each physical element alone: its line elements with their own delays,
// unweighted.
TEST_F(line_response, element_response_is_the_plain_sum_of_its_line_elements) {
    rectangle_as_lines();
    aperture& ap = *st.apertures[0];
    ap.physical[0].line_elements[0].delay = 1e-7;
    const point3 P{0.4e-3, 0.2e-3, 3e-3};
    point_scratch scratch;
    const signal_ptr e = element_response(st, ap, 0, P, scratch);
    line_solution sol;
    const signal_ptr l = line_element_response(st, P, ap.physical[0].line_elements[0], 1e-7, sol);
    ASSERT_TRUE(e && l);
    EXPECT_EQ(e->start, l->start);
    EXPECT_EQ(std::vector<double>(e->data.begin(), e->data.begin() + e->n),
              std::vector<double>(l->data.begin(), l->data.begin() + l->n));
}

}  // namespace
}  // namespace ekvara::testing
