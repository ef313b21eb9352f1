#!/usr/bin/env bash
# Checks that every #include "..." of the C++ sources points down the layers written in
# scripts/layers.txt, or into the including file's own folder. An include is looked up beside
# the including file, then under src/, then under the file's top folder (tests/, bench/, ...);
# one found nowhere is a system or host header (mex.h) and is not checked. Prints every
# offending include as file:line and exits 1 if there is any.
#
# Usage: check_layers.sh [root]   (default: the tree this script is in)
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

declare -A rank
n=0
while read -r line; do
  line="${line%%#*}"
  [ -z "${line// /}" ] && continue
  n=$((n + 1))
  for folder in $line; do rank[$folder]=$n; done
done < scripts/layers.txt

# Sets `folder` to the folder a repository path belongs to: src/X/... is X, any other A/... A.
folder_of() {
  case "$1" in
    src/*) folder="${1#src/}"; folder="${folder%%/*}" ;;
    *) folder="${1%%/*}" ;;
  esac
}

failed=0
report() { echo "$1" >&2; failed=1; }

tops=()
for top in src "${!rank[@]}"; do [ -d "$top" ] && tops+=("$top"); done
mapfile -t sources < <(find "${tops[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort)

for f in "${sources[@]}"; do
  folder_of "$f"
  own="$folder"
  if [ -z "${rank[$own]:-}" ]; then
    report "$f: folder '$own' is in no layer of scripts/layers.txt"
    continue
  fi
  while IFS=: read -r lineno path; do
    case "$path" in
      ../*|*/../*) report "$f:$lineno: includes \"$path\", which climbs out of its folder; name the folder instead"; continue ;;
    esac
    target=""
    for candidate in "${f%/*}/$path" "src/$path" "${f%%/*}/$path"; do
      if [ -f "$candidate" ]; then target="$candidate"; break; fi
    done
    [ -z "$target" ] && continue
    folder_of "$target"
    theirs="$folder"
    [ "$theirs" = "$own" ] && continue
    if [ -z "${rank[$theirs]:-}" ]; then
      report "$f:$lineno: includes \"$path\" from '$theirs', which is in no layer"
    elif [ "${rank[$theirs]}" -ge "${rank[$own]}" ]; then
      if [ "${rank[$theirs]}" -eq "${rank[$own]}" ]; then where="beside"; else where="above"; fi
      report "$f:$lineno: includes \"$path\" from '$theirs', a layer $where '$own'"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done

if [ "$failed" -ne 0 ]; then
  echo "Layer check failed: see scripts/layers.txt for the allowed order." >&2
  exit 1
fi
echo "Layer check passed: ${#sources[@]} files."
