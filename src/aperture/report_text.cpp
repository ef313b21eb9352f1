// Formatting of the aperture report. Every line is one literal format of the report.
#include "aperture/report_text.h"

#include <cmath>
#include <cstddef>

#include "base/convert.h"
#include "base/print.h"

namespace ekvara {
namespace {

// The scale factors apply only while printing; the aperture itself stays in SI units.
constexpr double mm = 1000.0;  // m -> mm
constexpr double us = 1e6;     // s -> us
constexpr double ns = 1e9;     // s -> ns

// Pi radians become 180 degrees, so a direction of 0.5236 rad prints as about 30.
double degrees(double rad) { return rad * 180.0 * (1.0 / M_PI); }

void print_header(const sim_state& st, const aperture& ap) {
    host_printf(st, "Aperture name: %s \n", ap.name.c_str());
    host_printf(st, "Created: %s \n", ap.created.c_str());
    // A signal that has not been set is a null pointer and is reported as 0 samples instead of
    // being read.
    host_printf(st, "Impulse response consists of %d samples\n", ap.impulse ? ap.impulse->n : 0);
    host_printf(st, "Excitation response consists of %d samples\n", ap.excitation ? ap.excitation->n : 0);
    // This flag belongs to the whole aperture: one element with its own waveform is enough to set
    // it. The element section tells which elements those are.
    if (ap.individual_excitation)
        host_printf(st, "Physical elements uses individual excitation\n");
    else
        host_printf(st, "All elements uses same excitation\n");
    // The step in force now, so 2e-8 s prints as 20.0000 ns. Focus entries made before the step
    // was set keep their old delays, so the printed delays need not be multiples of it.
    if (ap.quantize)
        host_printf(st, "Quantized phase delay is used. Quantization = %10.4f ns\n", ap.quant_step * ns);
    else
        host_printf(st, "No quantization of phase delays are used.\n");
    if (ap.soft_baffle)
        host_printf(st, "Aperture uses the soft-baffle boundary condition\n");
    else
        host_printf(st, "Aperture uses the rigid baffle boundary condition\n");
    // Moving the reference point leaves existing delays alone, so this point may differ from the
    // one the listed delays were computed from.
    host_printf(st, "The reference point for focusing is at  (x,y,z) = (%10.4f, %10.4f, %10.4f) mm\n",
                ap.focus_center.x * mm, ap.focus_center.y * mm, ap.focus_center.z * mm);
    host_printf(st, "The aperture consists of %d physical elements. \n", ap.n_physical());
}

// Three passes over the same rectangles, one for each table. The number restarts at 1 in each
// pass, so equal numbers in the three tables mean the same rectangle.
void print_rectangles(const sim_state& st, const physical_element& e) {
    host_printf(st, "    Rectangular elements are given by (all measures in mm):\n");
    host_printf(st, "    Unit vectors \n");
    host_printf(st, "    No.     Width    Height   Apodization    tan_xz     tan_yz\n");
    int number = 1;
    for (const rect_element& r : e.rects)
        host_printf(st, "    %4d  %8.4f  %8.4f  %8.4f     %8.4f  %8.4f \n", number++, r.width * mm, r.height * mm,
                    r.apodization, r.tan_xz, r.tan_yz);

    host_printf(st, "    Center points are given by (all measures in mm):  \n");
    host_printf(st, "    No.         Center\n");
    number = 1;
    for (const rect_element& r : e.rects)
        host_printf(st, "    %4d  (%9.4f, %9.4f, %9.4f)  \n", number++, r.center.x * mm, r.center.y * mm,
                    r.center.z * mm);

    host_printf(st, "    Corners are given by (all measures in mm):  \n");
    host_printf(st,
                "    No.                (1)                      (2)                      (3)                      (4) \n");
    number = 1;
    for (const rect_element& r : e.rects) {
        // Columns (1) to (4) are corners 0 to 3 in stored order, so (1) and (3) are diagonally
        // opposite.
        const point3* c = r.corners;
        host_printf(st,
                    "    %4d  (%6.2f, %6.2f, %6.2f) (%6.2f, %6.2f, %6.2f) (%6.2f, %6.2f, %6.2f) (%6.2f, %6.2f, %6.2f) \n",
                    number++, c[0].x * mm, c[0].y * mm, c[0].z * mm, c[1].x * mm, c[1].y * mm, c[1].z * mm,
                    c[2].x * mm, c[2].y * mm, c[2].z * mm, c[3].x * mm, c[3].y * mm, c[3].z * mm);
    }
}

void print_line_elements(const sim_state& st, const physical_element& e) {
    host_printf(st, "  Line elements: \n");
    host_printf(st, "    Lines are given by (all measures in mm):  \n");
    // Counts from 0, unlike the rectangle and triangle tables, which count from 1.
    int number = 0;
    for (const line_element& el : e.line_elements) {
        host_printf(st,
                    "    Direction cosine for x = %10.6f, sine for x = %10.6f, cosine for y = %10.6f, sine for y = %10.6f, \n",
                    el.cos_x, el.sin_x, el.cos_y, el.sin_y);
        host_printf(st, "    Projected plane height zc = %10.4f mm \n", el.zc * mm);
        host_printf(st, "    There are %d crossings between bounding lines \n", el.n_crossings());
        print_line_crossings(st, el);
        host_printf(st, "    Element apodization value = %10.4f,  Delay value = %10.4f us\n", el.apodization,
                    el.delay * us);
        host_printf(st, "    Element no.   Line no.      Slope        Intersection      Above or left   Apodization   \n");
        // Vertical lines are numbered from 1, all other lines from 0, as users of this report
        // have always read them.
        int line = 0;
        for (const bounding_line& b : el.lines) {
            if (b.vertical)
                host_printf(st, "     %4d         %4d        Infinite       x1=%10.4f    %8d      %10.6f\n", number + 1,
                            line + 1, b.x1 * mm, b.above_or_left, el.apodization);
            else
                host_printf(st, "     %4d         %4d      %10.4f       y1=%10.4f    %8d      %10.6f\n", number, line,
                            b.slope, b.intersection * mm, b.above_or_left, el.apodization);
            // Both kinds of line advance the same counter, so it remains the index into the
            // element's lines.
            ++line;
        }
        ++number;
    }
}

void print_triangles(const sim_state& st, const physical_element& e) {
    host_printf(st, "    Triangular elements: \n");
    host_printf(st, "    Corners are given by (all measures in mm):  \n");
    host_printf(st, "    No.     Apodization           (1)                      (2)                      (3)  \n");
    int number = 1;
    for (const tri_element& t : e.tris) {
        const point3* c = t.corners;
        host_printf(st, "    %4d  %6.2f  (%6.2f, %6.2f, %6.2f) (%6.2f, %6.2f, %6.2f) (%6.2f, %6.2f, %6.2f) \n",
                    number++, t.apodization, c[0].x * mm, c[0].y * mm, c[0].z * mm, c[1].x * mm, c[1].y * mm,
                    c[1].z * mm, c[2].x * mm, c[2].y * mm, c[2].z * mm);
    }
}

// Elements are numbered from 1, matching the numbers that the element-level commands accept; the
// matrices of xdc_get count the same elements from 0.
void print_elements(const sim_state& st, const aperture& ap) {
    int number = 1;
    for (const physical_element& e : ap.physical) {
        host_printf(st, "Physical element number %d consists of %d rectangles and %d triangles and %d line elements \n",
                    number++, e.n_rect(), e.n_tri(), e.n_line_elements());
        host_printf(st, "The center point is at (x,y,z) = (%10.4f, %10.4f, %10.4f) mm. \n", e.center.x * mm,
                    e.center.y * mm, e.center.z * mm);
        // The pointer is tested along with the flag because the sample count is read through it.
        if (e.own_excitation && e.excitation)
            host_printf(st, "    This physical element uses an individual excitation with %d samples\n",
                        e.excitation->n);
        // The tests are independent, so an element holding several kinds gets a table for each,
        // and an empty kind prints no headings.
        if (!e.rects.empty()) print_rectangles(st, e);
        if (!e.tris.empty()) print_triangles(st, e);
        if (!e.line_elements.empty()) print_line_elements(st, e);
    }
}

// Entries appear in stored order, which need not be sorted by time: the first entry keeps its
// place even when a later one has an earlier time.
void print_focus_line(const sim_state& st, const aperture& ap) {
    host_printf(st, "\nTime line for focusing:\n");
    for (const focus_entry& f : ap.focus_line) {
        host_printf(st, "Time [us]  Focal point [mm] or focal direction \n");
        // A dynamic entry has directions but no delays, so its delay table is skipped.
        if (f.dynamic) {
            host_printf(st, "%8.4f  Dynamic along: %9.4f deg. (z-x), %9.4f deg. (z-y)) \n", f.time * us,
                        degrees(f.dir_zx), degrees(f.dir_zy));
            continue;
        }
        // For an entry made from user delays no focal point was ever set, so these coordinates are
        // just the initial ones of the entry.
        host_printf(st, "%8.4f   (%8.4f, %8.4f, %8.4f) \n", f.time * us, f.point.x * mm, f.point.y * mm,
                    f.point.z * mm);
        // Delays stay in seconds, unlike the entry time in us, and so use an exponent format.
        host_printf(st, "Delay times [s] (Element: Value) \n            ");
        for (std::size_t i = 0; i < f.delays.size(); ++i) {
            host_printf(st, "(%3d, %10.3e)  ", static_cast<int>(i + 1), f.delays[i]);
            // Four pairs fill a row: six delays print as four and two. A count divisible by four
            // leaves an indented blank row at the end.
            if ((i + 1) % 4 == 0) host_printf(st, "\n            ");
        }
        host_printf(st, "\n");
    }
}

void print_apodization_line(const sim_state& st, const aperture& ap) {
    host_printf(st, "Time line for apodization:\n");
    host_printf(st, "Time [us]  Apodization (Element: Value)");
    for (const apodization_entry& entry : ap.apodization_line) {
        // Each entry begins with its own line break, because neither the heading nor the previous
        // entry ends with one; the break after the loop closes the last row, or the heading when
        // the line is empty.
        host_printf(st, "\n %8.4f   ", entry.time * us);
        for (std::size_t i = 0; i < entry.values.size(); ++i) {
            host_printf(st, "(%3d, %6.4f)  ", static_cast<int>(i + 1), entry.values[i]);
            if ((i + 1) % 5 == 0) host_printf(st, "\n            ");
        }
    }
    host_printf(st, "\n");
}

}  // namespace

// Crossings are numbered from 0 and given in the element's rotated frame, not in aperture
// coordinates.
void print_line_crossings(const sim_state& st, const line_element& el) {
    host_printf(st, "    Crossing no.   Position (x, y, z) mm \n");
    int number = 0;
    for (const point3& p : el.crossings)
        host_printf(st, "  %8d   %10.6f    %10.6f    %10.6f \n", number++, p.x * mm, p.y * mm, p.z * mm);
}

// The comparison is done on doubles, so a huge selector needs no integer conversion and, like NaN,
// matches nothing and gives the header alone. Halves round up: 1.5 becomes 2 and selects the focus
// time line.
report_part report_part_of(double selector_value) {
    const double s = round_half_up(selector_value);
    if (s == 0.0) return report_part::everything;
    if (s == 1.0) return report_part::elements;
    if (s == 2.0) return report_part::focus;
    if (s == 3.0) return report_part::apodization;
    return report_part::header_only;
}

// The header is printed for every selector. The sections follow in a fixed order, and selecting
// everything passes all three tests.
void print_aperture_report(const sim_state& st, const aperture& ap, report_part part) {
    print_header(st, ap);
    const bool all = part == report_part::everything;
    if (all || part == report_part::elements) print_elements(st, ap);
    if (all || part == report_part::focus) print_focus_line(st, ap);
    if (all || part == report_part::apodization) print_apodization_line(st, ap);
}

}  // namespace ekvara
