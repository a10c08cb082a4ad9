#!/usr/bin/env bash
# Installs what is missing, builds everything into build/, runs every test, builds the
# WebAssembly core and runs the npm package's tests against build/ (scripts/web-test.sh) and
# the web page's and the jsPsych example's in headless Chromium (scripts/browser-test.sh),
# then builds the toolkit-free code a second time with AddressSanitizer +
# UndefinedBehaviorSanitizer and the software arithmetic and runs its tests, cross-builds it
# for arm64, s390x (big-endian) and i386 (32-bit) and runs its tests and renders there
# (scripts/cross-test.sh), and builds and checks the Debian package when the packaging tools
# are there.
# Exits non-zero on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Each phase says when it starts and how long the run has taken, so a long run shows where it is.
start=$SECONDS
phase() { echo "== test.sh, after $(( (SECONDS - start) / 60 )) min: $*"; }

phase "installing what is missing"
bash scripts/install-deps.sh

# An existing tree keeps its build type; tests and benchmarks are turned on whatever it had.
# In CI every warning is an error, so that a new one cannot slip in.
build_type=()
[ -f build/CMakeCache.txt ] || build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
werror=OFF
[ "${CI:-}" = true ] && werror=ON
phase "building build/"
cmake -S . -B build "${build_type[@]}" -DGRATINGS_BUILD_TESTS=ON -DGRATINGS_BENCH=ON \
  -DGRATINGS_WERROR=$werror
cmake --build build -j2
phase "running every test of build/"
ctest --test-dir build --output-on-failure -j2

# The WebAssembly core and the npm package, tested against build/gratings-render.
phase "the WebAssembly build and the npm package's tests (scripts/web-test.sh)"
bash scripts/web-test.sh
phase "the web page and the jsPsych example in Chromium (scripts/browser-test.sh)"
bash scripts/browser-test.sh build

# The sanitizer build also runs every figure test on the software arithmetic, which the main
# build (x87 on x86) does not use.
phase "building build/sanitize (AddressSanitizer, UndefinedBehaviorSanitizer, software arithmetic)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_SANITIZE=ON -DGRATINGS_WITH_QT=OFF \
  -DGRATINGS_ARITHMETIC=software -DGRATINGS_WERROR=$werror
cmake --build build/sanitize -j2
phase "running the tests of build/sanitize"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j2

# The arm64, s390x (big-endian) and i386 (32-bit) builds, their tests and their renders
# compared with x86-64's (i386 with the x87 arithmetic where the kernel runs 32-bit programs,
# else with the software one under qemu-user). The other architectures of
# scripts/cross-test.sh are run by hand.
if [ "$(uname -m)" = x86_64 ]; then
  for arch in arm64 s390x i386; do
    phase "the $arch build, its tests and its renders compared with x86-64's"
    bash scripts/cross-test.sh "$arch"
  done
fi

packaging_tools=(dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli help2man man)
missing_tools=()
for tool in "${packaging_tools[@]}"; do
  command -v "$tool" >/dev/null || missing_tools+=("$tool")
done
if [ ${#missing_tools[@]} -eq 0 ]; then
  phase "building and checking the Debian packages"
  bash scripts/package-test.sh
else
  echo "Skipping the package test: missing ${missing_tools[*]}" >&2
fi
phase "done"
