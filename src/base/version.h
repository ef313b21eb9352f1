// The version of this build, as the start-up banner shows it. It is kept here, in the sources,
// so that every way of building the module (CMake, mkoctfile, MATLAB's mex) shows the same
// version; CMakeLists.txt reads its project version from this line.
#pragma once

#define EKVARA_VERSION "0.1.0"
