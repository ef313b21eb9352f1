#!/usr/bin/env bash
# Proves that README's two commands work on a bare Debian 12 system: makes a minimal root file
# system with debootstrap (kept in a cache outside the clone, so that later runs only copy it),
# clones this checkout into a fresh copy of it and runs, inside it with chroot and as root,
#   bash scripts/demo.sh
#   bash scripts/test.sh
# reporting each command's result and time. Exits non-zero when either fails, or when Octave
# could not draw the pictures. Run as root.
#
# Only /proc, /dev and /dev/pts are mounted into the copy; they are unmounted on every way out,
# and a tree is removed only when nothing is mounted inside it any more.
#
# EKVARA_ROOTFS_CACHE chooses the cache folder (default /var/cache/ekvara); delete the
# bookworm-minbase folder in it to make the root file system anew. The demo's pictures are
# left in its folder pictures/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${EKVARA_ROOTFS_CACHE:-/var/cache/ekvara}"
suite=bookworm
base="$cache/$suite-minbase"

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/check_fresh_system.sh needs root (debootstrap, mount and chroot)" >&2
  exit 1
fi

# Prints "URI SUITE" for every live entry of this machine's apt sources, deb822 stanzas and
# one-line "deb" entries alike; commented-out lines are skipped.
apt_entries() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local existing=() f
  for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  [ ${#existing[@]} -gt 0 ] || return 0
  awk '
    FNR == 1 || /^[[:space:]]*$/ { uri = ""; suites = "" }
    /^[[:space:]]*#/ { next }
    $1 == "URIs:" { uri = $2 }
    $1 == "Suites:" { suites = $0; sub(/^[^:]*:/, "", suites) }
    uri != "" && suites != "" {
      n = split(suites, s, " ")
      for (i = 1; i <= n; i++) print uri, s[i]
      uri = ""; suites = ""
    }
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      if (i < NF) print $i, $(i + 1)
    }' "${existing[@]}"
}

# The first live URI of this machine's apt sources that serves the given suite, or the default.
mirror_of() {
  local found
  found=$(apt_entries | awk -v want="$1" '$2 == want { print $1; exit }')
  echo "${found:-$2}"
}

# True when /proc/mounts lists a mount point at or below the given folder.
has_mounts_inside() {
  awk -v d="$1/" 'index($2 "/", d) == 1 { found = 1 } END { exit !found }' /proc/mounts
}

# Removes a folder, unless something is still mounted inside it: removing a tree with /dev
# bound inside would remove the machine's own device nodes.
remove_tree() {
  [ -e "$1" ] || return 0
  if has_mounts_inside "$1"; then
    echo "Something is still mounted inside $1; it is left in place:" >&2
    awk -v d="$1/" 'index($2 "/", d) == 1 { print "  " $2 }' /proc/mounts >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# Seconds since the epoch; the stage times below are differences of it.
now() { date +%s; }

results=()
report() { results+=("$(printf '%-24s %-7s %5d s' "$1" "$2" "$3")"); }

mirror=$(mirror_of "$suite" http://deb.debian.org/debian)
security=$(mirror_of "$suite-security" http://deb.debian.org/debian-security)

# --- The cached root file system --------------------------------------------------------------
start=$(now)
mkdir -p "$cache"
# Two checks at once make the root file system only once: the second waits for the first.
exec 9> "$cache/debootstrap.lock"
flock 9
if [ ! -x "$base/bin/bash" ]; then
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "== Installing debootstrap"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
  fi
  echo "== debootstrap --variant=minbase $suite from $mirror into $base"
  partial="$base.partial"
  remove_tree "$partial"
  debootstrap --variant=minbase "$suite" "$partial" "$mirror"
  mv "$partial" "$base"
  report "debootstrap" made $(( $(now) - start ))
else
  echo "== Using the cached root file system $base"
fi
flock -u 9
exec 9>&-

# --- A fresh copy with a fresh clone ----------------------------------------------------------
start=$(now)
work=$(mktemp -d "$cache/run.XXXXXX")
mounted=()

# Unmounts what this script mounted, innermost first, then removes the copy.
clean_up() {
  local i
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
  remove_tree "$work" || true
}
trap clean_up EXIT
trap 'exit 130' INT TERM

echo "== Copying the root file system into $work"
cp -a "$base/." "$work/"
# Network for apt: the machine's name servers, and the sources of a standard Debian 12
# installation (the release with its updates, and the security archive) on this machine's
# mirrors; nothing else of the machine's configuration.
cp /etc/resolv.conf "$work/etc/resolv.conf"
rm -f "$work/etc/apt/sources.list"
cat > "$work/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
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
