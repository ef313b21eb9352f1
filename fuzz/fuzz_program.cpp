// The byte code of a fuzz program. scripts/make_fuzz_corpus.py writes seeds in the same code,
// so a change here goes there too.
//
//   program := call*                        (at most max_calls calls are run)
//   call    := op shape [code] arg*
//     op      < 0xff: a command code from fuzz_codes (index op mod its size);
//             = 0xff: the code is the raw double that follows (8 bytes, little endian)
//     shape   bits 0-3: number of arguments after the code (0..15); bits 4-5: nlhs (0..3);
//             bit 6: the call's point loops run on two threads; bit 7: the host's clock
//             advances by clock_step_s at every reading during the call (progress lines)
//   arg     := tag payload
//     tag     bits 0-3 the form, bits 4-7 the host class the values are given in (host_classes)
//     form 0  scalar from the value table (1 byte index)
//     form 1  scalar, raw double (8 bytes)
//     form 2  aperture handle (1 byte): below 0x80 one made by an earlier call of the program,
//             otherwise a handle that is freed, never made, negative or not an integer
//     form 3  matrix: rows (1 byte, mod 17), columns (1 byte, mod 65), fill (1 byte), values:
//             fill 0 one table index per value, 1 one raw double per value, 2 one table value
//             for all, 3 a ramp: start and step as table indices
//     form 4  text: length (1 byte, mod 64) and its bytes, zeros included
//     form 5  option name from the option table (1 byte index)
//     form 6  an empty 0 x 0 matrix
//     form 7  a cell
// Missing bytes read as zero, so every byte string is a program. Calls that ask for minutes of
// valid work are not made (see asks_for_huge_work).
#include "fuzz/fuzz_program.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "aperture/simulator.h"
#include "support/fake_host.h"
#include "triangle/triangle_response.h"

namespace ekvara::fuzzing {
namespace {

using testing::arg;
using testing::fake_host;

constexpr int max_calls = 12;
// Seconds the host's clock moves per reading in a call that asks for it: enough for the
// estimate and the progress lines in seconds, minutes and hours within a few points.
constexpr long long clock_step_s = 700;
constexpr std::size_t max_matrix_values = 1024;

// Every code of the command table, then codes that are no command at all.
constexpr double fuzz_codes[] = {
    1001, 1002, 1003, 1004, 1005, 1010, 1011, 1012, 1013, 1014, 1020, 1021, 1022, 1023,
    1030, 1031, 1040, 1050, 1051, 1060, 1061, 1062, 1063, 1065, 1066, 1070, 1080, 1081,
    1082, 1100, 1101, 4001, 4002, 4003, 4005, 4006, 4007, 5001, 5002, 5010, 5020, 5050,
    0, 1000, 1064, 4004, 5003, 2001, -1001, 1000.5, 5001.4};

// Values that break arithmetic, beside values of real use (sizes, distances, times, rates).
const double value_table[] = {
    0.0, -0.0, 1.0, -1.0, 2.0, 3.0, 0.5, 2.5,
    -2.5, 1e-3, 2e-4, 5e-4, 0.01, 0.03, 0.05, 1e-6,
    1e-7, 100e6, 1540.0, 1e-300, 4.9e-324, 1e300, std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e9,
    2147483647.5, -2147483649.0, 16.0, 64.0, 1e10, 1e-12};

const char* const option_table[] = {
    "use_att", "att", "freq_att", "att_f0", "debug", "accurate_time_calc", "show_times",
    "use_rectangles", "use_triangles", "use_lines", "c", "fs", "FS", "use_att ", "c\0x", ""};
constexpr std::size_t option_lengths[] = {7, 3, 8, 6, 5, 18, 10, 14, 13, 9, 1, 2, 2, 8, 3, 0};

// Handles that are not those of a live aperture made by the program.
constexpr double odd_handles[] = {-1.0, 0.0, 1.0, 7.0, 1e9, std::numeric_limits<double>::quiet_NaN(),
                                  -0.4, 2.5};

// The host classes values may be given in; the conversions are those the host adapter makes.
enum class host_class { real_double, single, int32, uint8, logical, complex, sparse, structure, chars };
constexpr int host_class_count = 9;

struct reader {
    const uint8_t* p;
    std::size_t left;

    bool done() const { return left == 0; }
    uint8_t byte() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    double raw_double() {
        uint8_t b[8];
        for (uint8_t& x : b) x = byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
    double table_value() { return value_table[byte() % (sizeof value_table / sizeof value_table[0])]; }
};

// Integer classes round to nearest and saturate, NaN becomes 0.
double saturate(double x, double lo, double hi) {
    if (std::isnan(x)) return 0.0;
    const double r = std::round(x);
    return r < lo ? lo : (r > hi ? hi : r);
}

double convert(double x, host_class c) {
    switch (c) {
        case host_class::single: return static_cast<double>(static_cast<float>(x));
        case host_class::int32: return saturate(x, -2147483648.0, 2147483647.0);
        case host_class::uint8: return saturate(x, 0.0, 255.0);
        case host_class::logical: return x != 0.0 ? 1.0 : 0.0;
        case host_class::chars: return saturate(x, 0.0, 65535.0);
        default: return x;
    }
}

// A numeric argument of the given shape in the given class.
arg numeric(std::size_t rows, std::size_t cols, std::vector<double> values, host_class c) {
    for (double& v : values) v = convert(v, c);
    arg a = arg::matrix(rows, cols, std::move(values));
    switch (c) {
        case host_class::single: a.class_name = "single"; break;
        case host_class::int32: a.class_name = "int32"; break;
        case host_class::uint8: a.class_name = "uint8"; break;
        case host_class::logical: a.class_name = "logical"; break;
        case host_class::complex: a.class_name = "complex double"; a.type = host_arg::kind::other; break;
        case host_class::sparse: a.class_name = "sparse double"; a.type = host_arg::kind::other; break;
        case host_class::structure: a.class_name = "struct"; a.type = host_arg::kind::other; break;
        case host_class::chars: {
            a.class_name = "char";
            a.type = host_arg::kind::text;
            for (double v : a.values) a.text.push_back(static_cast<char>(static_cast<unsigned>(v) & 0xff));
            break;
        }
        default: break;
    }
    if (a.type == host_arg::kind::other) a.values.clear();
    return a;
}

arg read_matrix(reader& in, host_class c) {
    std::size_t rows = in.byte() % 17;
    const std::size_t cols = in.byte() % 65;
    if (rows * cols > max_matrix_values) rows = max_matrix_values / cols;
    const uint8_t fill = in.byte() % 4;
    std::vector<double> v(rows * cols);
    if (fill == 2) {
        const double x = in.table_value();
        for (double& e : v) e = x;
    } else if (fill == 3) {
        const double start = in.table_value();
        const double step = in.table_value();
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = start + static_cast<double>(k) * step;
    } else {
        for (double& e : v) e = fill == 0 ? in.table_value() : in.raw_double();
    }
    return numeric(rows, cols, std::move(v), c);
}

arg read_arg(reader& in, const std::vector<double>& made) {
    const uint8_t tag = in.byte();
    const host_class c = static_cast<host_class>((tag >> 4) % host_class_count);
    switch (tag & 0x0f) {
        case 0: return numeric(1, 1, {in.table_value()}, c);
        case 1: return numeric(1, 1, {in.raw_double()}, c);
        case 2: {
            const uint8_t b = in.byte();
            const double h = (b < 0x80 && !made.empty()) ? made[b % made.size()] : odd_handles[b % 8];
            return numeric(1, 1, {h}, c);
        }
        case 3: return read_matrix(in, c);
        case 4: {
            const std::size_t n = in.byte() % 64;
            std::string text;
            for (std::size_t k = 0; k < n; ++k) text.push_back(static_cast<char>(in.byte()));
            return arg::str(text);
        }
        case 5: {
            const std::size_t k = in.byte() % (sizeof option_lengths / sizeof option_lengths[0]);
            return arg::str(std::string(option_table[k], option_lengths[k]));
        }
        case 6: return arg::empty();
        default: return arg::cell();
    }
}

// Some valid calls ask for real work of minutes: apertures of many thousand rectangles (a count
// beyond a few dozen, a piston of many element sizes across) or of metres (their signals span
// hundreds of thousands of samples), fields whose element responses add up to millions of
// samples (many points on numerically integrated elements or on elements of metres), the
// signals of all element pairs of large elements, field points beyond imaging depth, and
// settings that make every signal millions of samples long (a sampling frequency beyond 1 GHz,
// attenuation that spreads the pulse over kilometres of tissue). The fuzzer would report them
// as hangs, yet they are no fault, so the program leaves them out. Counts far beyond memory
// (1e8 and up) are still made, as they must be refused.
constexpr double max_count = 16.0;

double scalar_of(const std::vector<arg>& args, std::size_t k) {
    return k < args.size() && args[k].values.size() == 1 ? std::fabs(args[k].values[0]) : 0.0;
}

// The aperture a handle argument names, if any; the handle is its first value, whatever the
// argument's shape.
const aperture* aperture_of(const simulator& st, const std::vector<arg>& args, std::size_t k) {
    if (k >= args.size() || args[k].values.empty()) return nullptr;
    const double slot = std::floor(args[k].values[0] + 0.5);
    if (!(slot >= 0.0) || slot >= double(st.apertures.size())) return nullptr;
    return st.apertures[static_cast<std::size_t>(slot)].get();
}

// calc_scat_all convolves the responses of every element pair directly, at a cost that grows
// with the square of their length: elements of centimetres make that minutes.
bool slow_all_pairs(const aperture* ap) {
    if (!ap) return false;
    for (const physical_element& e : ap->physical)
        for (const rect_element& r : e.rects)
            if (!(r.width <= 5e-3 && r.height <= 5e-3)) return true;
    return false;
}

double separation(const point3& a, const point3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The widest span of some corners: the path difference across an element.
double span_of(const std::vector<point3>& corners) {
    double span = 0.0;
    for (const point3& a : corners)
        for (const point3& b : corners) span = std::max(span, separation(a, b));
    return span;
}

// Field point k of an n x 3 (or wider) matrix.
point3 point_of(const arg& points, std::size_t k) {
    return {points.values[k], points.values[k + points.rows], points.values[k + 2 * points.rows]};
}

// The work of a field call, in about microseconds of the instrumented build: every element
// response spans the element's path difference, span * fs / c samples. A rectangle sample and
// its share of the convolutions cost about 0.2 us; triangles and line elements integrate every
// sample numerically (Romberg sums of angle evaluations), about 0.5 us a triangle sample and
// 4 us a line-element sample, whose integrand walks the element's bounding lines.
struct field_work {
    double total = 0.0;      // summed over the elements and the points
    double longest = 0.0;    // samples of the longest single element response
};

// A point in the frame of a line element, whose plane is z = 0 there.
point3 in_line_frame(const line_element& l, const point3& P) {
    const double x1 = P.x * l.cos_x - P.z * l.sin_x;
    const double z1 = P.z * l.cos_x + P.x * l.sin_x;
    const double y2 = P.y * l.cos_y - z1 * l.sin_y;
    const double z2 = z1 * l.cos_y + P.y * l.sin_y - l.zc;
    return {x1, y2, z2};
}

double line_distance(const bounding_line& b, double x, double y) {
    return b.vertical ? std::fabs(x - b.x1) : std::fabs(b.slope * x - y + b.intersection) / std::sqrt(b.slope * b.slope + 1);
}

// A line element's region may be unbounded (a half plane, a strip): its response lasts until
// the circle has passed the farthest crossing or foot of a bounding line as seen from the point.
double line_span(const line_element& l, const point3& P) {
    const point3 q = in_line_frame(l, P);
    double far = 0.0;
    for (const point3& c : l.crossings) far = std::max(far, std::hypot(c.x - q.x, c.y - q.y));
    for (const bounding_line& b : l.lines) far = std::max(far, line_distance(b, q.x, q.y));
    return far;
}

// The arrival-time spread of a rectangle's response at P, in metres, as the rectangle kernel
// sets it: with accurate timing the spread of its corners' distances, otherwise the
// trapezoid's ramps, the width and height projected on the direction to P. An element of
// enormous height seen along its width has a short response, and its field is real work
// however tall the element is.
double rect_span_from(const simulator& st, const rect_element& r, const point3& P) {
    if (st.accurate_time_calc != 0) {
        double near = HUGE_VAL;
        double far = 0.0;
        for (const point3& q : r.corners) {
            near = std::min(near, separation(q, P));
            far = std::max(far, separation(q, P));
        }
        return far - near;
    }
    const double dx = P.x - r.center.x;
    const double dy = P.y - r.center.y;
    const double dz = P.z - r.center.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d > 0)) return 0.0;
    return std::fabs(r.width * (dz / d * r.tan_xz + dx / d)) + std::fabs(r.height * (dz / d * r.tan_yz + dy / d));
}

field_work work_of(const simulator& st, const aperture* ap, const arg& points) {
    field_work w;
    if (!ap) return w;
    const double per_metre = st.fs / st.c;
    const std::size_t n_points = points.rows;
    // The line span is an upper bound (every bounding line counts, needed or not), so only the
    // exact spans of rectangles and triangles tell a response too long to store.
    auto add = [&](double span, double cost_per_sample, double times, bool exact = true) {
        const double n = span * per_metre;
        w.total += times * (1 + n) * cost_per_sample;
        if (exact) w.longest = std::max(w.longest, n);
    };
    const bool readable = points.cols >= 3 && points.values.size() >= points.rows * points.cols;
    // The element responses add up to the aperture's response, which spans the aperture: its
    // accumulation and the convolutions that follow cost like a rectangle response as wide as
    // the diagonal of the box around the rectangles and triangles (rows set a metre apart by a
    // kerf span metres even when every element is small).
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    auto enclose = [&](const point3& q) {
        const double v[3] = {q.x, q.y, q.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    };
    for (const physical_element& e : ap->physical) {
        for (const rect_element& r : e.rects)
            for (const point3& q : r.corners) enclose(q);
        for (const tri_element& t : e.tris)
            for (const point3& q : t.corners) enclose(q);
    }
    if (lo[0] <= hi[0]) add(std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]), 0.2, double(n_points), false);
    for (const physical_element& e : ap->physical) {
        // The work grows with the diagonal; whether the longest response can be stored at all
        // is told by the spans from the points.
        for (const rect_element& r : e.rects) {
            add(std::hypot(r.width, r.height), 0.2, double(n_points), !readable);
            if (!readable) continue;
            for (std::size_t k = 0; k < n_points; ++k)
                w.longest = std::max(w.longest, rect_span_from(st, r, point_of(points, k)) * per_metre);
        }
        for (const tri_element& t : e.tris)
            add(span_of({t.corners[0], t.corners[1], t.corners[2]}), 0.5, double(n_points));
        for (const line_element& l : e.line_elements) {
            if (!readable) continue;
            for (std::size_t k = 0; k < n_points; ++k)
                add(line_span(l, point_of(points, k)), 4.0, 1.0, false);
        }
    }
    return w;
}

// Numerically integrated elements have two kinds of field points where the Romberg sums do not
// converge and every sample takes thousands of evaluations (tens of milliseconds a point
// optimised, seconds instrumented): points within a hundredth of the element's span of its
// surface, and points whose projection onto the element's plane lies just off the line of an
// edge (within a thousandth of the span, the sub-triangle over it a sliver). Fields at such
// points are left out; a projection exactly on an edge line is made, as it is caught as empty.
bool near_box(double x, double y, double z, double lo_x, double hi_x, double lo_y, double hi_y, double lo_z,
              double hi_z, double margin) {
    return x >= lo_x - margin && x <= hi_x + margin && y >= lo_y - margin && y <= hi_y + margin &&
           z >= lo_z - margin && z <= hi_z + margin;
}

bool just_off(double d, double span) { return d != 0.0 && d < 1e-3 * span; }

// Measured in the plane frame the kernel integrates in (O, the point's projection, at the
// origin), so that the rule sees the sub-triangles the kernel sees, also for triangles without
// area (two corners equal, all three on a line), whose plane only that frame defines, and for
// corners so far apart that a frame of their own would lose the others' offsets. A triangle
// whose response from the point outlasts 32-bit sample indices is refused before any
// integration, so it is made wherever the point lies.
bool grazes_triangle(const simulator& st, const tri_element& t, const point3& P) {
    const plane_frame f = triangle_to_plane(t, P);
    const point3* p = f.p;
    double near_sq = HUGE_VAL;
    double far_sq = 0.0;
    for (int k = 0; k < 3; ++k) {
        near_sq = std::min(near_sq, p[k].x * p[k].x + p[k].y * p[k].y);
        far_sq = std::max(far_sq, p[k].x * p[k].x + p[k].y * p[k].y);
    }
    const double shortest_samples = (std::sqrt(far_sq + f.h * f.h) - std::sqrt(near_sq + f.h * f.h)) * st.fs / st.c;
    if (shortest_samples > 2147483647.0) return false;

    const double span = span_of({t.corners[0], t.corners[1], t.corners[2]});
    const double margin = 0.01 * span;
    if (f.h <= margin && near_box(0.0, 0.0, 0.0, std::min({p[0].x, p[1].x, p[2].x}), std::max({p[0].x, p[1].x, p[2].x}),
                                  std::min({p[0].y, p[1].y, p[2].y}), std::max({p[0].y, p[1].y, p[2].y}), 0.0, 0.0,
                                  margin))
        return true;
    // The distance of O from each edge line.
    for (int k = 0; k < 3; ++k) {
        const point3& a = p[k];
        const point3& b = p[(k + 1) % 3];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len > 0 && just_off(std::fabs(a.x * b.y - a.y * b.x) / len, span)) return true;
    }
    return false;
}

// The width of a closed line element: the least extent of its corners across one of its
// bounding lines.
double line_element_width(const line_element& l) {
    double width = HUGE_VAL;
    for (const bounding_line& b : l.lines) {
        double across = 0.0;
        for (const point3& q : l.crossings) across = std::max(across, line_distance(b, q.x, q.y));
        width = std::min(width, across);
    }
    return width;
}

// A line element lies in the plane z = zc of its own rotated frame, its corners the crossings.
// A sliver (narrower than a hundredth of its span) makes the Romberg sums slow from many
// points near it: its edges are close together next to the distances the circle of each time
// sweeps, and points on the line of one of its edges (the seam of two sub-elements, say) take
// thousands of evaluations a sample. So does an element of three or more lines whose lines
// meet in fewer corners than they are, all within a micrometre: a rectangle of 1e-14 m
// converted far from the origin, at the limit of the arithmetic's precision, where the
// conversion finds only two of its corners (unbounded regions by design, a strip or a
// half-strip, have their corners at the sizes they were given).
bool grazes_line_element(const line_element& l, const point3& P) {
    if (l.lines.size() >= 3 && l.crossings.size() < l.lines.size() && span_of(l.crossings) < 1e-6) return true;
    if (l.crossings.empty()) return false;
    if (l.crossings.size() >= 3 && line_element_width(l) < 1e-2 * span_of(l.crossings)) return true;
    const point3 q = in_line_frame(l, P);
    const double x1 = q.x, y2 = q.y, z2 = q.z;
    double lo_x = l.crossings[0].x, hi_x = lo_x, lo_y = l.crossings[0].y, hi_y = lo_y;
    for (const point3& q : l.crossings) {
        lo_x = std::min(lo_x, q.x);
        hi_x = std::max(hi_x, q.x);
        lo_y = std::min(lo_y, q.y);
        hi_y = std::max(hi_y, q.y);
    }
    const double span = span_of(l.crossings);
    if (near_box(x1, y2, z2, lo_x, hi_x, lo_y, hi_y, 0.0, 0.0, 0.01 * span)) return true;
    for (const bounding_line& b : l.lines)
        if (just_off(line_distance(b, x1, y2), span)) return true;
    return false;
}

bool grazes_integrated_element(const simulator& st, const aperture* ap, const arg& points) {
    if (!ap || !(ap->has_tri || ap->has_lines) || points.cols < 3 || points.values.size() < points.rows * points.cols)
        return false;
    for (std::size_t k = 0; k < points.rows; ++k) {
        const point3 P = point_of(points, k);
        for (const physical_element& e : ap->physical) {
            for (const tri_element& t : e.tris)
                if (grazes_triangle(st, t, P)) return true;
            for (const line_element& l : e.line_elements)
                if (grazes_line_element(l, P)) return true;
        }
    }
    return false;
}

// The work a field call may ask for: some hundredths of a second. On two threads the instrumented
// build's allocator makes long signals about ten times slower than on one.
constexpr double max_field_work = 5e4;
constexpr double max_threaded_field_work = 1e4;
// A single response this long cannot be stored within the program's memory limit, so the call
// is refused before any work: such calls are made, whatever their size.
constexpr double unstorable_samples = 1e6;

bool asks_for_huge_work(const simulator& st, double code, const std::vector<arg>& args, bool threaded) {
    if (code > 4000.5 && code < 4007.5) {
        const bool two = code > 4002.5;
        const bool all_pairs = code > 4006.5;
        // A point beyond imaging depth (20 cm) is valid, but the signals then span hundreds of
        // thousands of samples from the transducer to it.
        const std::size_t points = two ? 3 : 2;
        if (points >= args.size()) return false;
        for (double v : args[points].values)
            if (std::isfinite(v) && std::fabs(v) > 0.2) return true;
        const aperture* tx = aperture_of(st, args, 1);
        const aperture* rx = two ? aperture_of(st, args, 2) : nullptr;
        if (all_pairs && (slow_all_pairs(tx) || slow_all_pairs(rx))) return true;
        if (grazes_integrated_element(st, tx, args[points]) || grazes_integrated_element(st, rx, args[points]))
            return true;
        const field_work a = work_of(st, tx, args[points]);
        const field_work b = work_of(st, rx, args[points]);
        const double work = a.total + b.total;
        const double longest = std::max(a.longest, b.longest);
        return work > (threaded ? max_threaded_field_work : max_field_work) && longest < unstorable_samples;
    }
    if (code >= 1000.5 && code < 1029.5) {
        for (std::size_t k = 1; k < args.size(); ++k) {
            const double v = scalar_of(args, k);
            if (v > max_count && v < 1e8) return true;
            // A size, kerf or radius of decimetres and more (a count is a whole number).
            if (v > 0.1 && v != std::floor(v)) return true;
        }
        // Round apertures are tiled by squares of the element size: radius / size across.
        const double tiles = scalar_of(args, 1) / scalar_of(args, code == 1010.0 ? 2 : 3);
        return (code == 1010.0 || code == 1011.0) && !(tiles <= 4 * max_count);
    }
    if (code == 5020.0) return scalar_of(args, 1) > 1e9;
    if (code == 5050.0 && args.size() > 2) {
        std::string name = args[1].text;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "fs") return scalar_of(args, 2) > 1e9;
        if (name == "freq_att") return scalar_of(args, 2) > 1e-3;
    }
    return false;
}

std::string broken(const char* rule, const std::string& detail) {
    return std::string(rule) + " (" + detail + ")";
}

std::string code_text(double code) {
    char text[32];
    std::snprintf(text, sizeof text, "code %.17g", code);
    return text;
}

}  // namespace

std::string run_program(const uint8_t* data, std::size_t size) try {
    // EKVARA_FUZZ_TRACE=1 lists every call with its outcome, to read what a program does.
    static const bool trace = std::getenv("EKVARA_FUZZ_TRACE") != nullptr;
    reader in{data, size};
    simulator st;
    fake_host host;
    testing::init_quiet(st, host);
    std::vector<double> made;  // handles the program's constructors returned

    for (int n = 0; n < max_calls && !in.done(); ++n) {
        const uint8_t op = in.byte();
        const uint8_t shape = in.byte();
        constexpr std::size_t n_codes = sizeof fuzz_codes / sizeof fuzz_codes[0];
        const double code = op == 0xff ? in.raw_double() : fuzz_codes[op % n_codes];
        std::vector<arg> args{arg(code)};
        for (int k = 0; k < (shape & 0x0f); ++k) args.push_back(read_arg(in, made));
        host.nlhs = (shape >> 4) & 3;
        if (asks_for_huge_work(st, code, args, (shape & 0x40) != 0)) continue;
        // The point loops run on one thread unless the call asks for two: a program always does
        // the same, as the results of many threads are bit for bit those of one.
        st.worker_threads = (shape & 0x40) ? 2 : 1;
        host.clock_step = (shape & 0x80) ? clock_step_s : 0;

        // A call is listed before it runs, so that a hang shows which one.
        if (trace) {
            std::fprintf(stderr, "%s%s%s:\n", code_text(code).c_str(), (shape & 0x40) ? ", two threads" : "",
                         (shape & 0x80) ? ", clock moving" : "");
            for (std::size_t k = 1; k < args.size(); ++k) {
                std::fprintf(stderr, "    %s %zu x %zu:", args[k].class_name.c_str(), args[k].rows, args[k].cols);
                for (std::size_t v = 0; v < args[k].values.size() && v < 40; ++v)
                    std::fprintf(stderr, " %.6g", args[k].values[v]);
                std::fprintf(stderr, "%s\n", args[k].values.size() > 12 ? " ..." : "");
            }
        }
        const auto began = std::chrono::steady_clock::now();
        const bool ok = host.call(st, args);
        if (trace) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            std::fprintf(stderr, "  (%.3f s, %d bytes in use): %s\n", took.count(), static_cast<int>(st.bytes_in_use),
                         ok ? "done" : host.error.c_str());
        }
        host.take();
        if (!ok && host.error.empty()) return broken("a failed call names its error", code_text(code));
        // A constructor's result is the handle of its new aperture.
        const bool constructor = code >= 1000.5 && code < 1029.5;
        if (ok && constructor && host.results.count(0) && host.results[0].data.size() == 1)
            made.push_back(host.results[0].data[0]);
    }

    // Ending the session releases every aperture, and with them every signal.
    if (st.initialised) host.call(st, {5002.0});
    if (st.bytes_in_use != 0) return broken("every signal byte is released", std::to_string(st.bytes_in_use));
    if (!st.apertures.empty()) return broken("no aperture outlives the session", "");
    return {};
} catch (const std::exception& e) {
    return broken("only host errors leave a command", e.what());
}

}  // namespace ekvara::fuzzing
