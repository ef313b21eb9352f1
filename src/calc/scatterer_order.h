// The order in which calc_scat_all visits its scatterers.
#pragma once

#include <vector>

#include "base/point3.h"

namespace ekvara {

// Sorts the scatterers in place by ascending squared distance from the origin, x*x + y*y + z*z,
// moving each point together with its amplitude. A heap sort: no allocation beyond one key per
// scatterer, deterministic for equal keys (their order is that of the sift-downs, not the input).
// points and amplitudes must have the same length.
void sort_by_distance(std::vector<point3>& points, std::vector<double>& amplitudes);

// The processing order of calc_scat_all. With more than 10 scatterers: sorted by distance, then
// the second and the last exchanged, so that the nearest comes first and the farthest second;
// the accumulators then span nearly their final range after two scatterers and later additions
// seldom have to grow them. With 10 or fewer the order is left as given.
void order_scatterers(std::vector<point3>& points, std::vector<double>& amplitudes);

}  // namespace ekvara
