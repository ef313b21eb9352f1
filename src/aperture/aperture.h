// The aperture record: physical elements made of mathematical elements, the aperture's
// impulse response and excitation, and its focus and apodization time lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "aperture/line_element.h"
#include "aperture/rect_element.h"
#include "aperture/tri_element.h"
#include "base/point3.h"
#include "signal/signal.h"

namespace ekvara {

struct physical_element {
    std::vector<rect_element> rects;  // n_rect = rects.size()
    std::vector<line_element> line_elements;  // n_lines = line_elements.size()
    std::vector<tri_element> tris;    // n_tri = tris.size()
    point3 center;                    // focusing delays are computed from it
    signal_ptr excitation;            // the element's own waveform, or absent
    int16_t own_excitation = 0;       // 1 when excitation is set

    int32_t n_rect() const { return static_cast<int32_t>(rects.size()); }
    int32_t n_line_elements() const { return static_cast<int32_t>(line_elements.size()); }
    int32_t n_tri() const { return static_cast<int32_t>(tris.size()); }
};

// One entry of the focus time line; it applies from `time` on.
struct focus_entry {
    double time = 0.0;           // s
    int16_t dynamic = 0;         // 1: dynamic focusing along (dir_zx, dir_zy)
    std::vector<double> delays;  // n_physical delays, s; empty for a dynamic entry
    point3 point;                // focal point of a point-focus entry; zero otherwise
    double dir_zx = 0.0;         // rad
    double dir_zy = 0.0;         // rad
};

// One entry of the apodization time line; it applies from `time` on.
struct apodization_entry {
    double time = 0.0;           // s
    std::vector<double> values;  // n_physical weights
};

struct aperture {
    std::string name;     // kind of transducer, at most 79 characters
    std::string created;  // ctime text of the creation, ending in a line feed
    signal_ptr impulse;     // always present between commands
    signal_ptr excitation;  // always present between commands
    std::vector<physical_element> physical;  // numbered 1 ... n_physical towards the host
    std::vector<focus_entry> focus_line;      // in list order
    point3 focus_center;                      // reference point of focusing
    std::vector<apodization_entry> apodization_line;  // in list order
    int16_t focus_fixed = 0;        // one static entry only
    int16_t apodization_fixed = 0;  // one entry only
    int16_t individual_excitation = 0;
    int16_t quantize = 0;
    double quant_step = 0.0;  // s
    int16_t has_rect = 0;
    int16_t has_tri = 0;
    int16_t has_lines = 0;
    int16_t soft_baffle = 0;

    int32_t n_physical() const { return static_cast<int32_t>(physical.size()); }
};

}  // namespace ekvara
