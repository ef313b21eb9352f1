#!/usr/bin/env bash
# Proves that README's two commands work on a bare Debian 12 system: makes a minimal root file
# system with debootstrap (kept in a cache outside the clone, so that later runs only copy it),
# clones this checkout into a fresh copy of it and runs, inside it with chroot and as root,
#   bash scripts/demo.sh
#   bash scripts/test.sh
# reporting each command's result and time. Exits non-zero when either fails. Run as root.
#
# Only /proc, /dev and /dev/pts are mounted into the copy; they are unmounted on every way out,
# and the copy is removed only when nothing is mounted inside it any more.
#
# EKVARA_ROOTFS_CACHE chooses the cache folder (default /var/cache/ekvara); delete the
# bookworm-minbase folder in it to make the root file system anew.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${EKVARA_ROOTFS_CACHE:-/var/cache/ekvara}"
suite=bookworm
base="$cache/$suite-minbase"

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/check_fresh_system.sh needs root (debootstrap, mount and chroot)" >&2
  exit 1
fi

# The Debian mirror of this machine's live apt entries: the first deb822 "URIs:" line or
# "deb" line that is not commented out.
debian_mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '/^[[:space:]]*URIs:/ { print $2; exit }')
  if [ -z "$uri" ]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
          awk '/^[[:space:]]*deb[[:space:]]/ { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit } }')
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# Seconds since the epoch; the stage times below are differences of it.
now() { date +%s; }

results=()
report() { results+=("$(printf '%-24s %-7s %5d s' "$1" "$2" "$3")"); }

# --- The cached root file system --------------------------------------------------------------
start=$(now)
if [ ! -x "$base/bin/bash" ]; then
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "== Installing debootstrap"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
  fi
  mirror=$(debian_mirror)
  echo "== debootstrap --variant=minbase $suite from $mirror into $base"
  mkdir -p "$cache"
  partial="$base.partial"
  rm -rf --one-file-system "$partial"
  debootstrap --variant=minbase "$suite" "$partial" "$mirror"
  mv "$partial" "$base"
  report "debootstrap" made $(( $(now) - start ))
else
  echo "== Using the cached root file system $base"
fi

# --- A fresh copy with a fresh clone ----------------------------------------------------------
start=$(now)
work=$(mktemp -d "$cache/run.XXXXXX")
mounted=()

# Unmounts what this script mounted (innermost first), then removes the copy, but only when
# /proc/mounts lists nothing inside it any more: removing a tree with /dev bound inside would
# remove the machine's own device nodes.
clean_up() {
  local i
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
  if awk -v w="$work/" 'index($2 "/", w) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "Something is still mounted inside $work; it is left in place:" >&2
    awk -v w="$work/" 'index($2 "/", w) == 1 { print "  " $2 }' /proc/mounts >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

echo "== Copying the root file system into $work"
cp -a "$base/." "$work/"
# Network for apt: the machine's name servers and its apt sources (replacing the single
# entry debootstrap wrote), nothing else of its configuration.
cp /etc/resolv.conf "$work/etc/resolv.conf"
if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
  rm -f "$work/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/*.sources "$work/etc/apt/sources.list.d/"
elif [ -f /etc/apt/sources.list ]; then
  cp /etc/apt/sources.list "$work/etc/apt/sources.list"
fi
# No services start inside a chroot.
printf '#!/bin/sh\nexit 101\n' > "$work/usr/sbin/policy-rc.d"
chmod 755 "$work/usr/sbin/policy-rc.d"

git clone --quiet "$root" "$work/root/ekvara"
echo "== Cloned $(git -C "$work/root/ekvara" log -1 --format='%h %s')"

mount -t proc proc "$work/proc";               mounted+=("$work/proc")
mount --bind /dev "$work/dev";                 mounted+=("$work/dev")
mount --bind /dev/pts "$work/dev/pts";         mounted+=("$work/dev/pts")
report "fresh copy and clone" done $(( $(now) - start ))

# Runs one command in the clone inside the copy, as root, in a clean environment.
run_inside() {
  chroot "$work" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/ekvara && $1"
}

# README's two commands, in its order: the first installs what the second needs.
failed=0
log="$work/root/command.log"
for command in "bash scripts/demo.sh" "bash scripts/test.sh"; do
  echo "== $command (inside the bare system)"
  start=$(now)
  if run_inside "$command" 2>&1 | tee "$log"; then
    status=passed
    # The examples print this when Octave could not draw a picture itself.
    if grep -q "could not draw" "$log"; then
      status=FAILED
      echo "== $command ran, but Octave could not draw its pictures" >&2
    fi
  else
    status=FAILED
  fi
  report "$command" "$status" $(( $(now) - start ))
  [ "$status" = passed ] || failed=1
done

# The demo's pictures, kept beside the cache for a look.
pictures="$cache/pictures"
rm -rf --one-file-system "$pictures"
mkdir -p "$pictures"
cp "$work"/root/ekvara/examples/output/*.png "$pictures/" 2>/dev/null || true
echo "== The demo's pictures from the bare system are in $pictures"

echo "== Bare Debian $suite system: README's two commands"
printf '  %s\n' "${results[@]}"
exit "$failed"
