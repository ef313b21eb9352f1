#!/usr/bin/env bash
# Fuzzes the command dispatch: builds the libFuzzer harness with clang into build-fuzz/, runs it
# for DURATION seconds on JOBS processes (default: half the cores) from the kept programs
# (fuzz/seeds, fuzz/findings) and the working corpus build-fuzz/corpus, then replays that corpus
# through a profiled build (build-fuzz-cov/) and prints the llvm-cov line coverage of src/.
# A finding is left as build-fuzz/crash-*, timeout-* or oom-* and fails the script.
#   bash scripts/fuzz.sh 60          # the short pass of the test run
#   bash scripts/fuzz.sh 3600 8      # a long run
set -euo pipefail

duration="${1:?usage: fuzz.sh DURATION [JOBS] [--no-coverage]}"
cores="$(nproc)"
jobs="${2:-$(( cores > 1 ? cores / 2 : 1 ))}"
coverage=1
[ "${3:-}" = "--no-coverage" ] && coverage=0
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

echo "== Fuzz harness (clang, libFuzzer, ASan, UBSan) into build-fuzz/"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEKVARA_FUZZ=ON > /dev/null
cmake --build "$build" -j"$cores" --target ekvara_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
echo "== Fuzzing for $duration s on $jobs processes"
log="$build/fuzz.log"
# Each input is a whole program of calls; one that runs for 10 s is a hang.
(cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./ekvara_fuzz -fork="$jobs" -max_total_time="$duration" -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/fuzz/dictionary.txt" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    corpus "$root/fuzz/seeds" "$root/fuzz/findings") 2>&1 | tee "$log" | grep -E '^#[0-9]+' | tail -n 3 || true
stats="$(grep -E '^#[0-9]+' "$log" | tail -n 1)"
echo "Executions: $(sed -E 's/^#([0-9]+).*/\1/' <<< "$stats")  ($stats)"
# Slow units (slow-unit-*) are listed by the fuzzer for a look; crashes, leaks, hangs and
# out-of-memory runs are findings.
if compgen -G "$build/artifacts/slow-unit-*" > /dev/null; then
  echo "Slow programs, kept for a look: $(ls "$build"/artifacts/slow-unit-* | wc -l)"
fi
findings=$(find "$build/artifacts" -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*')
if [ -n "$findings" ]; then
  echo "Findings (minimize with ./ekvara_fuzz -minimize_crash=1 FILE):" >&2
  echo "$findings" >&2
  exit 1
fi

[ "$coverage" = 1 ] || exit 0
echo "== Line coverage of src/ by the corpus (build-fuzz-cov/)"
cov="$root/build-fuzz-cov"
CXX=clang++ cmake -S "$root" -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEKVARA_FUZZ=ON \
  -DEKVARA_FUZZ_COVERAGE=ON > /dev/null
cmake --build "$cov" -j"$cores" --target ekvara_fuzz
rm -f "$cov"/*.profraw
# The programs are replayed on all the run's processes, 64 to a process, each process writing a
# profile of its own: one process alone takes minutes over a long run's corpus.
find "$build/corpus" "$root/fuzz/seeds" "$root/fuzz/findings" -type f | \
  (cd "$cov" && LLVM_PROFILE_FILE="$cov/replay-%p.profraw" xargs -P "$jobs" -n 64 ./ekvara_fuzz > /dev/null 2>&1)
llvm-profdata merge -sparse "$cov"/*.profraw -o "$cov/corpus.profdata"
# The TOTAL row: regions, functions, lines (count, missed, cover) and branches of src/.
llvm-cov report "$cov/ekvara_fuzz" -instr-profile="$cov/corpus.profdata" "$root/src" | tail -n 3
