#!/usr/bin/env bash
# The layer check must catch what it is there for: in a copy of the sources it passes, then
# fails naming file and line for an upward include, a sideways one between the two layers of
# one rank, and a folder that no layer names.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree" && mkdir "$scratch/tree"
  cp -r "$root/src" "$root/scripts" "$scratch/tree/"
}

# Runs the check on the copy and expects it to fail with `expected` among its lines.
expect_failure() {
  local expected="$1" out
  if out=$(bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree" 2>&1); then
    echo "FAIL: the check passed, expected: $expected" >&2
    exit 1
  fi
  if ! grep -qxF "$expected" <<<"$out"; then
    echo "FAIL: expected the line: $expected" >&2
    echo "got:" >&2
    echo "$out" >&2
    exit 1
  fi
}

fresh_copy
bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree" >/dev/null

# The ground reaching up to the aperture table, planted as line 2.
sed -i '1a #include "aperture/simulator.h"' "$scratch/tree/src/base/print.cpp"
expect_failure 'src/base/print.cpp:2: includes "aperture/simulator.h" from '\''aperture'\'', a layer above '\''base'\'''

fresh_copy
echo '#include "xdc/constructor_frame.h"' >> "$scratch/tree/src/calc/trapezoid.h"
line=$(wc -l < "$scratch/tree/src/calc/trapezoid.h")
expect_failure "src/calc/trapezoid.h:$line: includes \"xdc/constructor_frame.h\" from 'xdc', a layer beside 'calc'"

fresh_copy
mkdir "$scratch/tree/src/unlisted"
echo '#include "base/host.h"' > "$scratch/tree/src/unlisted/room.h"
expect_failure "src/unlisted/room.h: folder 'unlisted' is in no layer of scripts/layers.txt"

echo "layer check: passes on the tree, catches upward, sideways and unlisted"
