#!/usr/bin/env bash
# Installs what Ekvara needs (as root; otherwise it says what to install), builds the module into
# build/ and runs the demo, examples/demo.m, in octave-cli.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/ensure_packages.sh
source "$root/scripts/ensure_packages.sh"
ekvara_ensure_packages

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)" --target Mat_ekvara

if [ ! -f "$root/examples/demo.m" ]; then
  echo "examples/demo.m is missing from this clone" >&2
  exit 1
fi
cd "$root"
octave-cli --no-gui --norc -q --no-history --eval \
  "addpath('$root/build'); addpath('$root/mex/m'); addpath('$root/examples'); run('$root/examples/demo.m');"
