// The simulator's one record: the simulation state and the table of apertures built in it.
// One instance lives as long as the module (the adapter holds it; tests make their own).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aperture/aperture.h"
#include "base/helper_team.h"
#include "base/sim_state.h"

namespace ekvara {

struct simulator : sim_state {
    simulator() = default;
    ~simulator();

    // The aperture table: the slot index is the handle, an empty slot a freed aperture.
    // The table never shrinks; its size is n_apertures.
    std::vector<std::unique_ptr<aperture>> apertures;

    int32_t n_apertures() const { return static_cast<int32_t>(apertures.size()); }

    // The helper threads of the calculations, started by the first one that shares its work
    // out and kept, parked, for the next; they end with the state.
    helper_team helpers;
};

}  // namespace ekvara
