// Conversion of an aperture's rectangles into triangles, two per rectangle.
#pragma once

#include "aperture/aperture.h"

namespace ekvara {

// Replaces every rectangle of every physical element by the two triangles that its diagonal
// from corners[0] to corners[2] cuts it into, appended after the triangles the element
// already holds; each takes the rectangle's apodization and delay. The aperture then holds
// triangles (and its line elements, if any) but no rectangles. All new arrays are built
// before any is swapped in: when storage runs out the aperture is left as it was and
// std::bad_alloc propagates.
void convert_to_triangles(aperture& ap);

}  // namespace ekvara
