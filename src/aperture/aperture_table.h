// The handle table of apertures and the time-line insertion rule.
#pragma once

#include <cstdint>
#include <memory>

#include "aperture/aperture.h"
#include "aperture/simulator.h"

namespace ekvara {

// Stores a complete aperture in the lowest empty slot (growing the table by one slot when
// there is none) and returns the slot index, which is the handle.
int32_t register_aperture(simulator& st, std::unique_ptr<aperture> ap);

// The aperture of a host handle value (rounded half up). Out of range, NaN or huge:
// "Ekvara error: This aperture has not been defined"; empty slot:
// "Ekvara error: This aperture has been freed and is not defined".
aperture& lookup_aperture(simulator& st, double handle_value);

// Releases an aperture and all it owns, in the order that the debug lines report: element
// waveforms, then the impulse response, then the excitation, then the time lines.
void free_aperture(std::unique_ptr<aperture>& ap);

// Time-line insertion: the first entry is never displaced; a new entry goes directly after
// the last entry reached by walking on while the next entry's time is below the new time.
// Maintains focus_fixed / apodization_fixed.
void insert_focus_entry(aperture& ap, focus_entry entry);
void insert_apodization_entry(aperture& ap, apodization_entry entry);

}  // namespace ekvara
