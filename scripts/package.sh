#!/usr/bin/env bash
# Builds the Debian packages build/gratings_<version>_<arch>.deb (the programs) and
# build/python3-gratings_<version>_<arch>.deb (the Python module) from the source tree: a fresh
# Release build in build/package with Debian's hardening flags, then CPack's DEB generator,
# which strips the binaries and works out their library dependencies with dpkg-shlibdeps.
# Prints the programs' package's path on the last line but one, the module's on the last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh package
for tool in dpkg-shlibdeps dpkg-buildflags help2man gzip cpack; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing" >&2; exit 1; }
done

umask 022
work=build/package
rm -rf "$work"
rm -f build/gratings_*.deb build/python3-gratings_*.deb

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$work" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DGRATINGS_BUILD_TESTS=OFF -DGRATINGS_BENCH=OFF >/dev/null
# Without tests and benchmarks, only the programs, the Python module, the manual pages and the
# change log are built.
cmake --build "$work" -j2

(cd "$work" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
for name in gratings python3-gratings; do
  debs=("$work"/cpack/"$name"_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no single $name package in $work/cpack" >&2; exit 1; }
  mv "${debs[0]}" build/
  echo "build/$(basename "${debs[0]}")"
done
