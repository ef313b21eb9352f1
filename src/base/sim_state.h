// The simulation state every layer works with: the options, the accounting of live signals
// and the host channel of the call in progress. The aperture layer's `simulator` adds the
// aperture table on top of it; the field loops make worker states of this record alone.

#pragma once

#include <cstdint>

namespace ekvara {

struct host;

struct sim_state {
    sim_state() = default;
    sim_state(const sim_state&) = delete;
    sim_state& operator=(const sim_state&) = delete;

    int16_t use_rectangles = 0;
    int16_t use_triangles = 0;
    int16_t use_lines = 0;
    int16_t accurate_time_calc = 0;
    double c = 0.0;   // speed of sound, m/s
    double fs = 0.0;  // sampling frequency, Hz
    int16_t use_att = 0;
    double att = 0.0;       // frequency-independent attenuation, dB/m
    double freq_att = 0.0;  // frequency-dependent attenuation, dB/(m Hz)
    double att_f0 = 0.0;    // centre frequency of the frequency-dependent attenuation, Hz
    double disp_ref = 0.0;  // constant of the dispersion phase
    // Accounted bytes of all live signals (8 n + 28 each). Kept in 64 bits so that no sum can
    // wrap; it is printed unchanged wherever it fits in 32 bits.
    int64_t bytes_in_use = 0;
    int32_t signal_count = 0;  // signals allocated since initialisation; next serial number
    int32_t initialised = 0;
    int16_t debug = 0;
    int16_t show_times = 0;
    int32_t show_times_interval = 0;  // s
    int16_t quiet = 0;
    int32_t calc_kind = 0;  // 0 calc_h, 1 calc_hp, 2 calc_hhp, 3 calc_scat, 4 calc_scat_multi
    // Threads the point loops of the field calculations may use (1 .. 64); 1 runs them on the
    // calling thread alone. Not an option: set from the machine at initialisation.
    int32_t worker_threads = 1;

    // The print channel, clock and result storage of the call in progress. Set by the
    // dispatch for every call (tests set it themselves); never owned.
    host* io = nullptr;
};

}  // namespace ekvara
