#!/usr/bin/env bash
# Runs tests/octave/memcheck_job.m (every command once) in Octave under valgrind's memcheck and
# fails on any invalid read or write, use of uninitialised values or definite leak whose stack
# passes through the module. Octave's own findings are not ours and are left out.
#   bash scripts/memcheck.sh [BUILD_DIR]       (default build/, which holds Mat_ekvara.mex)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
log="$build/memcheck.log"
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --log-file="$log" octave-cli --no-gui --norc --quiet --no-history \
  --eval "addpath('$build'); addpath('$root/tests/octave'); addpath('$root/mex/m'); memcheck_job" > /dev/null

# A report is a block of lines from its first line to the next empty one; ours name the module.
awk '
  /^==[0-9]+== (Invalid|Conditional jump|Use of uninitialised|Mismatched|.*definitely lost)/ { block = $0; open = 1; next }
  open && /^==[0-9]+== *$/ { if (block ~ /Mat_ekvara|ekvara::/) { print block "\n"; found++ } open = 0; next }
  open { block = block "\n" $0 }
  END { if (found) { print found " report(s) from the module"; exit 1 } }
' "$log"
echo "memcheck: no invalid access and no definite leak from the module ($(grep -c 'definitely lost in' "$log" || true) definite leak records of the host left aside)"
