#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, for one of three purposes:
#   scripts/install-deps.sh run      building the two programs, the Python module and the
#                                    manual pages, running the window, and README's Python
#                                    examples (Pillow, venv)
#   scripts/install-deps.sh package  building the two programs, the module and the manual
#                                    pages, and packing them as .deb files (scripts/package.sh)
#   scripts/install-deps.sh          (or "all") those, and testing, benchmarking, the package
#                                    test, the WebAssembly build and its Node and browser tests,
#                                    and the cross-test (adds foreign architectures to dpkg,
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
# scripts/cross-test.sh: the arm64 cross compiler, qemu-user and the arm64 libraries.
cross_packages=(
  g++-aarch64-linux-gnu qemu-user-static
  libgtest-dev:arm64 libspng-dev:arm64 zlib1g-dev:arm64 nettle-dev:arm64
)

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
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# The :arm64 packages need the architecture added before the package lists are read.
case " ${missing[*]}" in
  *:arm64*)
    dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo_cmd[@]}" dpkg --add-architecture arm64
    ;;
esac
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
