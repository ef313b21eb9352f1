#!/usr/bin/env bash
# Builds Ekvara into build/ and runs every test (unit tests, the Octave scripts against the
# built module, the Python tests against the built package), then builds the unit tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs them. Exits non-zero
# on any failure. Benchmarks are built, not run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

echo "== Build (Release) into build/"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$jobs"

echo "== Unit and Octave tests"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

echo "== Sanitizer build into build-asan/"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEKVARA_SANITIZE=ON
cmake --build "$root/build-asan" -j"$jobs" --target ekvara_unit_tests

echo "== Unit tests under the sanitizers"
cd "$root/build-asan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs"
