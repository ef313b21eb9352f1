// The readable aperture report of xdc_show, printed through the host's print channel.
#pragma once

#include "aperture/aperture.h"
#include "base/sim_state.h"

namespace ekvara {

// What a report shows besides its header.
enum class report_part { everything, elements, focus, apodization, header_only };

// The report selector of the host (rounded): 0 everything, 1 elements, 2 focus time line,
// 3 apodization time line; any other value, NaN or huge, the header only.
report_part report_part_of(double selector_value);

// Prints the header, then the parts the selector asks for. Lengths in mm, times in us, the
// quantization step in ns, angles in degrees, focusing delays in s.
// The crossings of a line element's bounding lines, a heading and one line per crossing in
// mm, numbered from 0.
void print_line_crossings(const sim_state& st, const line_element& el);

void print_aperture_report(const sim_state& st, const aperture& ap, report_part part);

}  // namespace ekvara
