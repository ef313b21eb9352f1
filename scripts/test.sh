#!/usr/bin/env bash
# Builds Ekvara into build/ and runs every test (unit tests, the Octave scripts against the
# built module, the Python tests against the built package), then builds the unit tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs them (the fault
# injection among them, with the leak check), runs a calculation job of every field loop on
# several threads under ThreadSanitizer (build-tsan/), the module under valgrind's memcheck,
# and a short pass of the fuzzer (build-fuzz/). Exits non-zero on any failure. Benchmarks are
# built, not run.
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

echo "== Field loops on several threads under ThreadSanitizer (build-tsan/)"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEKVARA_TSAN=ON
cmake --build "$root/build-tsan" -j"$jobs" --target ekvara_threaded_job
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/ekvara_threaded_job"

echo "== The module under valgrind memcheck"
bash "$root/scripts/memcheck.sh" "$root/build"

echo "== A short fuzz pass from the kept programs"
bash "$root/scripts/fuzz.sh" 60 "$jobs" --no-coverage
