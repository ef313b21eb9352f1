#include "aperture/simulator.h"

namespace ekvara {

// Apertures own signals whose release updates the accounting of the state below, so they go
// first, while every field of it is alive; nothing is printed on the way out.
simulator::~simulator() {
    io = nullptr;
    apertures.clear();
}

}  // namespace ekvara
