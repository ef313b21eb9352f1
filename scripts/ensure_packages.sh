# Sourced by scripts/demo.sh and .ci/run: the Debian packages that building and testing
# Ekvara needs, and a function that installs the missing ones.

# gnuplot-nox gives Octave a graphics toolkit that draws pictures without a display. The
# python3-* packages and pybind11-dev build and test the Python package with Debian's own
# /usr/bin/python3 (Dask for the cluster jobs, matplotlib for the examples' pictures).
ekvara_packages=(octave liboctave-dev gnuplot-nox cmake g++ make libgtest-dev libbenchmark-dev
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-dask python3-distributed
  python3-matplotlib python3-pytest)

# Prints the packages of ekvara_packages that are not installed, one per line.
ekvara_missing_packages() {
  local p
  for p in "${ekvara_packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
      echo "$p"
    fi
  done
}

# Installs what is missing when run as root; otherwise says what to install and fails.
ekvara_ensure_packages() {
  local missing
  missing=$(ekvara_missing_packages | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Ekvara needs these Debian packages, which are not installed:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}
