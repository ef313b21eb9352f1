# Sourced by scripts/demo.sh and .ci/run: the Debian packages that building and testing
# Ekvara needs, and a function that installs the missing ones.

# The list was found by running README's two commands on a bare Debian 12 system
# (scripts/check_fresh_system.sh does that); add packages to the group they serve, with the
# reason.
ekvara_packages=(
  # building the module and the tests
  cmake g++ make
  octave liboctave-dev
  libgtest-dev libbenchmark-dev
  # pictures without a display: gnuplot is Octave's toolkit for invisible figures, print
  # hands gnuplot's output to Ghostscript, and Octave's text renderer needs its FreeSans font
  gnuplot-nox ghostscript fonts-freefont-otf
  # the Python package, built and tested with Debian's own /usr/bin/python3 (Dask for the
  # cluster jobs, matplotlib for the examples' pictures)
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-dask python3-distributed
  python3-matplotlib python3-pytest
  # robustness: the fuzz harness (clang with libFuzzer and the sanitizer runtimes, llvm-cov
  # for its coverage), the module under valgrind's memcheck
  clang libclang-rt-14-dev llvm valgrind
)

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
