// The host command of the bounding-line layer: conversion of an aperture's rectangles.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_xdc_line_convert(simulator& st, const command_args& a);  // 1031 line_convert.cpp

}  // namespace ekvara
