#!/usr/bin/env bash
# Installs what Ekvara needs (as root; otherwise it says what to install), builds the module into
# build/ and runs the demo, examples/demo.m, in octave-cli. Under sudo only the installation
# runs as root: the build and the demo run as the user who called sudo, so that build/ and the
# pictures stay theirs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/ensure_packages.sh
source "$root/scripts/ensure_packages.sh"
ekvara_ensure_packages

as_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -u "$SUDO_USER" -- "$@"
  else
    "$@"
  fi
}

if [ ! -f "$root/examples/demo.m" ]; then
  echo "examples/demo.m is missing from this clone" >&2
  exit 1
fi
as_user cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
# Both Octave modules: the native one the demo loads, and the MEX file beside it.
as_user cmake --build "$root/build" -j"$(nproc)" --target Mat_ekvara_oct Mat_ekvara_mex
cd "$root"
as_user octave-cli --no-gui --norc -q --no-history --eval \
  "addpath('$root/build'); addpath('$root/mex/m'); run('$root/examples/demo.m');"
