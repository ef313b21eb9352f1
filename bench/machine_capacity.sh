#!/usr/bin/env bash
# What the machine itself gives on all its cores at once: the ceiling of any parallel
# efficiency measured on it. A one-thread benchmark is run alone on each core in turn, then
# one copy per core in separate processes at the same time. Separate processes share no
# memory, locks or cache lines, so whatever slows the copies down (cores that share a host
# core, a common clock or memory bandwidth) slows a team of threads as much. The capacity is
# the sum over the copies of (fastest lone time / that copy's time): the speed-up a perfect
# team could reach against the fastest single core. Times are the mean of a benchmark's
# repetitions, not their least: a copy's fastest repetition tends to fall where the others
# have finished and left the machine to it, which would overstate what all cores give at once.
#
#   bench/machine_capacity.sh [benchmark program] [benchmark filter]
#
# defaults: build/field_bench and its 2,500-point job on one thread.
set -euo pipefail
program=${1:-build/field_bench}
filter=${2:-2500_nx1_ny10/1/}
cores=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The benchmark's time on core $1 in seconds: the mean of its repetitions where it reports
# one, else its single figure.
mean_time() {
    taskset -c "$1" "$program" --benchmark_filter="$filter" 2>/dev/null |
        awk '/^bm_.*_mean / { t = $2; u = $3; mean = 1; next }
             /^bm_/ && !mean && !/_(min|median|stddev|cv) / { t = $2; u = $3 }
             END {
            if (u == "ms") t /= 1e3; else if (u == "us") t /= 1e6; else if (u == "ns") t /= 1e9
            printf "%.6f\n", t }'
}

echo "one copy alone on each core, then one copy on every core at once ($filter):"
for c in $cores; do mean_time "$c" > "$work/alone.$c"; done
for c in $cores; do mean_time "$c" > "$work/together.$c" & done
wait
for c in $cores; do
    printf 'core %3s  alone %9.4f s  together %9.4f s\n' "$c" "$(cat "$work/alone.$c")" "$(cat "$work/together.$c")"
done
n=$(echo $cores | wc -w)
cat "$work"/alone.* > "$work/alone"
cat "$work"/together.* > "$work/together"
awk -v n="$n" 'NR == FNR { if (best == "" || $1 < best) best = $1; next }
    { capacity += best / $1 }
    END { printf "capacity: %.1f of %d cores (%.0f %%) against the fastest lone core, %.4f s\n",
          capacity, n, 100 * capacity / n, best }' "$work/alone" "$work/together"
