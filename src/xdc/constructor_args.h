// What the parametric transducer constructors share: reading counts and row heights, keeping
// every size within 32 bits, the rows of sub-rectangles in elevation and the stacking of
// multi-row arrays, refusing undefined geometry, and handing the built elements to the
// constructor frame.
#pragma once

#include <cstdint>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/simulator.h"
#include "base/host.h"
#include "base/point3.h"
#include "xdc/constructor_frame.h"

namespace ekvara {

// Argument i as a count (elements, rows, sub-elements): rounded half up and at least 1.
// Below 1: "Error: Number of elements, rows and sub-elements must be at least 1"; NaN, infinite
// or beyond 32 bits: "Error: Argument out of range".
int32_t count_arg(const command_args& a, int i);

// The first `rows` values of argument i, one height per row in metres (copied). Fewer values:
// "Error: Heights vector must have one value for each row".
std::vector<double> heights_arg(const command_args& a, int i, int32_t rows);

// n as a 32-bit count of elements or rectangles; beyond 32 bits it cannot be stored and is
// refused with the allocation error.
int32_t checked_count(int64_t n);

// n_physical zero-filled physical elements of n_rect zero-filled rectangles each. Storage that
// cannot be had ends the command with the allocation error instead of ending the host.
std::vector<physical_element> zeroed_elements(int32_t n_physical, int32_t n_rect);

// Sets what every constructor rectangle carries besides its shape: unit apodization, no extra
// delay, and its width and height (m).
inline void set_rect_size(rect_element& r, double width, double height) {
    r.apodization = 1.0;
    r.delay = 0.0;
    r.width = width;
    r.height = height;
}

// One row of sub-rectangles in elevation: its lower edge y0 and its height h (m).
struct row_span {
    double y0;
    double h;
};

// ny rows of equal height dy, the first from y = start, each next one dy higher (accumulated).
std::vector<row_span> equal_rows(double start, double dy, int32_t ny);

// ny rows of equal angle dphi (rad) on the elevation circle of radius rf about (y = 0, z = zf):
// the angle starts at -dphi*ny*0.5 and grows by dphi per row (accumulated); a row has
// y0 = rf*sin(phi) and h = rf*(sin(phi + dphi) - sin(phi)).
std::vector<row_span> equal_angle_rows(double rf, double dphi, int32_t ny);

// The rows of a multi-row array stacked in elevation with gaps ky, centred on y = 0.
struct row_stack {
    double total;                 // T = (NR - 1)*ky + the heights summed in order, m
    std::vector<double> centers;  // centre y of each row, from the lowest up, m
};
// Row 0 is centred at -T*0.5 + heights[0]*0.5 and each next centre lies
// 0.5*heights[r] + 0.5*heights[r + 1] + ky higher (summed in this order). heights holds at
// least one value.
row_stack stack_rows(const std::vector<double>& heights, double ky);

// True when every corner, centre, width and height of the elements' rectangles and every
// element centre is finite.
bool geometry_is_finite(const std::vector<physical_element>& elements);

// Refuses elements whose geometry came out undefined (an arcsine or square root taken out of
// its range, or a coordinate beyond the doubles): "Error: Transducer geometry is undefined for
// these parameters: ..." with the command's name and the rule the parameters break.
void require_finite_geometry(const command_args& a, const std::vector<physical_element>& elements);

// Completes a constructor whose elements are built and checked: a new aperture frame named
// `name` takes the elements over, every rectangle gets its slopes in build order (with their
// diagnostics), the aperture is finished towards `focus` and its handle returned to the host.
void complete_constructor(simulator& st, const char* name, std::vector<physical_element> elements,
                          const point3& focus, const conversion_warnings& warnings = {});

}  // namespace ekvara
