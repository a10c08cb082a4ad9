#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, for one of three purposes:
#   scripts/install-deps.sh run      building the two programs, the Python module and the
#                                    manual pages, running the window, and README's Python
#                                    examples (Pillow, venv)
#   scripts/install-deps.sh package  building the two programs, the module and the manual
#                                    pages, and packing them as .deb files (scripts/package.sh)
#   scripts/install-deps.sh          (or "all") those, and testing, benchmarking, the package
#                                    test, the WebAssembly build and its Node and browser tests,
#                                    and the cross-tests (adds their architectures to dpkg,
#                                    for the whole system)
# Safe to run again: on a ready machine it only checks and returns. Needs root, or sudo.
set -euo pipefail

# Building the programs, the module and the manual pages (help2man makes gratings-render's).
build_packages=(
  cmake g++ make pkg-config
  nettle-dev libspng-dev zlib1g-dev
  pybind11-dev python3-dev python3-numpy
  qt6-base-dev qt6-qpa-plugins libgl-dev
  fonts-ipafont-gothic fonts-dejavu-core fonts-dejavu-extra
  help2man
)
# What README's Python examples use beside the module: Pillow and a virtual environment.
example_packages=(python3-pil python3-venv)
# scripts/package.sh: dpkg-buildflags and dpkg-shlibdeps.
package_packages=(dpkg-dev)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool time openbox libxcb1-dev
  python3-pytest python3-mypy
  python3-setuptools python3-wheel python3-build
  clang libfuzzer-14-dev
  lintian desktop-file-utils appstream man-db file debootstrap
  emscripten nodejs chromium
)
# scripts/cross-test.sh: Debian's cross compilers, qemu-user, and the arm64 and i386 libraries
# (i386 programs run on this machine: they need its C and C++ libraries too). The script
# downloads the other architectures' libraries itself where they are not installed.
cross_packages=(
  g++-aarch64-linux-gnu qemu-user-static
  libgtest-dev:arm64 libspng-dev:arm64 zlib1g-dev:arm64 nettle-dev:arm64
  g++-arm-linux-gnueabihf g++-arm-linux-gnueabi g++-i686-linux-gnu g++-mips64el-linux-gnuabi64
  g++-powerpc64le-linux-gnu g++-s390x-linux-gnu
  libgtest-dev:i386 libspng-dev:i386 zlib1g-dev:i386 nettle-dev:i386 libc6:i386 libstdc++6:i386
)
cross_architectures=(arm64 armhf armel i386 mips64el ppc64el s390x)

case "${1:-all}" in
  run) packages=("${build_packages[@]}" "${example_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  all) packages=("${build_packages[@]}" "${example_packages[@]}" "${package_packages[@]}"
                 "${test_packages[@]}" "${cross_packages[@]}") ;;
  *) echo "usage: $0 [run|package|all]" >&2; exit 2 ;;
esac

# npm comes with some builds of nodejs and is a package of its own in Debian's: asked for only
# when the command is missing, so that it never replaces a node that has its own.
if [ "${1:-all}" = all ] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The cross-tests' architectures are added before the package lists are read: their libraries
# are installed, or downloaded, from those lists.
new_architectures=()
if [ "${1:-all}" = all ]; then
  for a in "${cross_architectures[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$a" || new_architectures+=("$a")
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#new_architectures[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
for a in "${new_architectures[@]}"; do "${sudo_cmd[@]}" dpkg --add-architecture "$a"; done
"${sudo_cmd[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] ||
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
