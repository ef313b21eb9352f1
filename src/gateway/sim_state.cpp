#include "gateway/sim_state.h"

#include "aperture/aperture.h"

namespace ekvara {

sim_state::sim_state() = default;

// Apertures own signals whose release updates the accounting here, so they go first, while
// every field is alive; nothing is printed on the way out.
sim_state::~sim_state() {
    io = nullptr;
    apertures.clear();
}

}  // namespace ekvara
