// The host command of the triangle layer: conversion of an aperture's rectangles.
#pragma once

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara {

void cmd_xdc_convert(simulator& st, const command_args& a);  // 1030 conversion.cpp

}  // namespace ekvara
