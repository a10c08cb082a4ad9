#!/usr/bin/env bash
# Cross-builds the toolkit-free code (runtime, figure, parameters, saving, cli: no window, no
# Python) for one of Debian 12's release architectures with Debian's cross compiler, runs its
# tests there, then renders a table of figures with that architecture's gratings-render and
# compares every BMP and PNG file, exit status and error line byte for byte with the x86-64
# (x87) renderer's.
#
#   arch      compiler prefix           runs under            the figure's arithmetic
#   arm64     aarch64-linux-gnu         qemu-aarch64-static   software
#   armhf     arm-linux-gnueabihf       qemu-arm-static       software
#   armel     arm-linux-gnueabi         qemu-arm-static       software
#   i386      i686-linux-gnu            this machine          x87 (32-bit ABI)
#                                       or qemu-i386-static   software
#   mips64el  mips64el-linux-gnuabi64   qemu-mips64el-static  software
#   ppc64el   powerpc64le-linux-gnu     qemu-ppc64le-static   software
#   s390x     s390x-linux-gnu           qemu-s390x-static     software, big-endian
#
# Under qemu-user it runs the test programs of the figure, its arithmetic, the runtime, the
# parameters, the command line and the PNG encoding. The others (the file writer's, the
# stimulus sets', the window core's and the end-to-end ones) stop, signal, limit or start
# processes, which qemu-user does not carry through as the kernel does (they wait until their
# time runs out), or start gratings-render, which a program under qemu-user cannot do without
# binfmt_misc; the table of renders stands in for the end-to-end ones. Two of the literal-loop
# oracle's four tests (RandomParameterSets, PlaidsWithHalfLevelsAroundZero) take ten minutes
# emulated and are left out too; the sanitizer tree of scripts/test.sh runs all four on the
# same software arithmetic. On 32-bit processors the software arithmetic's own tests
# (software_extended_tests) are not built: they check it with the compiler's 128-bit integers,
# which only 64-bit processors have; and the oracle's other two tests are left out as well (see
# below).
#
# An i386 program runs on an x86-64 kernel that runs 32-bit programs (IA32 emulation): there
# the build has the default x87 arithmetic and every toolkit-free test runs (ctest), all four
# oracle tests among them. A kernel built without it (exec of a 32-bit program fails) gets the
# software arithmetic under qemu-i386-static instead, and says so: qemu-user computes the x87
# sine instruction in double precision, so an x87 build under it cannot draw the figures.
#
# Debian 12's qemu-ppc64le-static (7.2) aborted every ppc64el program on the x86-64 machine
# this was written on, a C++ hello-world included ("stack smashing detected" in the C
# library), so there ppc64el compiles but runs nothing; the other emulators ran.
#
# The libraries (gtest, spng, zlib, nettle) are the :ARCH packages that scripts/install-deps.sh
# installs. Where they are not installed (dpkg installs a foreign architecture's library only at
# the version of the build machine's own, and Debian's archive does not always have that one for
# every architecture), the same packages are downloaded with apt-get and unpacked under
# build/ARCH/libraries instead, and the programs find them there.
# usage: scripts/cross-test.sh arm64|armhf|armel|i386|mips64el|ppc64el|s390x
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
arch=${1:-}
# triplet | multiarch folder | qemu-user program | what readelf -h says of the programs
case $arch in
  arm64) target="aarch64-linux-gnu|aarch64-linux-gnu|qemu-aarch64-static|AArch64" ;;
  armhf) target="arm-linux-gnueabihf|arm-linux-gnueabihf|qemu-arm-static|hard-float ABI" ;;
  armel) target="arm-linux-gnueabi|arm-linux-gnueabi|qemu-arm-static|soft-float ABI" ;;
  i386) target="i686-linux-gnu|i386-linux-gnu||Intel 80386" ;;
  mips64el) target="mips64el-linux-gnuabi64|mips64el-linux-gnuabi64|qemu-mips64el-static|MIPS R3000" ;;
  ppc64el) target="powerpc64le-linux-gnu|powerpc64le-linux-gnu|qemu-ppc64le-static|PowerPC64" ;;
  s390x) target="s390x-linux-gnu|s390x-linux-gnu|qemu-s390x-static|IBM S/390" ;;
  *) echo "usage: $0 arm64|armhf|armel|i386|mips64el|ppc64el|s390x" >&2; exit 2 ;;
esac
IFS='|' read -r triplet multiarch qemu machine <<<"$target"
arithmetic=software
if [ "$arch" = i386 ]; then
  arithmetic=x87
  if [ -e /lib/ld-linux.so.2 ] && ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    echo "this kernel does not run 32-bit x86 programs: the i386 build has the software" \
      "arithmetic and runs under qemu-i386-static; its x87 arithmetic is not tested here" >&2
    qemu=qemu-i386-static arithmetic=software
  fi
fi
case $(uname -m) in
  x86_64) ;;
  *) echo "the comparison needs the x87 renderer: run this on x86-64" >&2; exit 1 ;;
esac

emulator=()
[ -n "$qemu" ] && emulator=("$qemu" -L "/usr/$triplet")
for tool in "$triplet-g++" $qemu; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ "$arch" = i386 ] && [ ! -e /lib/ld-linux.so.2 ]; then
  echo "missing the i386 C library (libc6:i386): run scripts/install-deps.sh" >&2
  exit 1
fi

build=build/$arch
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The :ARCH libraries, installed or else unpacked here.
library_packages=(libgtest-dev libspng-dev libspng0 zlib1g-dev zlib1g nettle-dev libnettle8)
libraries=()
installed=yes
for p in libgtest-dev libspng-dev zlib1g-dev nettle-dev; do
  dpkg-query -W -f='${Status}' "$p:$arch" 2>/dev/null | grep -q 'install ok installed' || installed=no
done
if [ $installed = no ]; then
  unpacked=$root/$build/libraries
  wanted=$(apt-cache policy "${library_packages[@]/%/:$arch}" |
    awk -v arch="$arch" '/^[^ ]/ { p = substr($1, 1, length($1) - length(arch) - 2) }
                         /Candidate:/ { print p "=" $2 }')
  if [ "$(echo "$wanted" | wc -w)" -ne ${#library_packages[@]} ] || echo "$wanted" | grep -q '(none)'; then
    echo "the $arch libraries are neither installed nor known to apt: run scripts/install-deps.sh" >&2
    exit 1
  fi
  if [ "$(cat "$unpacked.list" 2>/dev/null)" != "$wanted" ]; then
    rm -rf "$unpacked" "$unpacked.debs" "$unpacked.list"
    mkdir -p "$unpacked.debs"
    (cd "$unpacked.debs" && apt-get download -qq -o APT::Sandbox::User=root $(echo "$wanted" | sed "s/=/:$arch=/"))
    for deb in "$unpacked.debs"/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
    # A link to an absolute path (libz.so to /lib/ARCH/libz.so.1.2.13) points into the folder.
    find "$unpacked" -type l -lname '/*' | while IFS= read -r link; do
      ln -sfn "$unpacked$(readlink "$link")" "$link"
    done
    echo "$wanted" >"$unpacked.list"
  fi
  libraries=(-DGRATINGS_CROSS_LIBRARIES="$unpacked")
fi

# The tree for the architecture, and an x86-64 renderer with the unit's arithmetic to compare
# with.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triplet.cmake" "${libraries[@]}" \
  -DGRATINGS_ARITHMETIC=$arithmetic -DGRATINGS_CROSS_EMULATOR="$qemu" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_WITH_QT=OFF -DGRATINGS_PYTHON=OFF \
  -DGRATINGS_BENCH=OFF -DGRATINGS_BUILD_TESTS=ON "${launcher[@]}" >/dev/null
programs=(figure_tests runtime_tests parameters_tests cli_tests png_tests)
# Left out under the emulator: the oracle's two slowest tests everywhere, and on 32-bit
# processors the oracle's other literal loops too: with 128-bit steps made of 64-bit ones there,
# they ran past a quarter of an hour emulated without finishing.
left_out=DrawFigureOracle.RandomParameterSets:DrawFigureOracle.PlaidsWithHalfLevelsAroundZero
case $arch in
  i386 | armhf | armel) left_out='DrawFigureOracle.*' ;;
  *) programs+=(software_extended_tests) ;;
esac
if [ -z "$qemu" ]; then
  cmake --build "$build" -j2
else
  cmake --build "$build" -j2 --target "${programs[@]}" gratings-render
fi
cmake -S . -B build/x86-render -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRATINGS_WITH_QT=OFF \
  -DGRATINGS_PYTHON=OFF -DGRATINGS_BENCH=OFF -DGRATINGS_BUILD_TESTS=OFF \
  -DGRATINGS_ARITHMETIC=x87 "${launcher[@]}" >/dev/null
cmake --build build/x86-render -j2 --target gratings-render

grep -q "GRATINGS_ARITHMETIC:STRING=$arithmetic" "$build/CMakeCache.txt" ||
  { echo "the $arch tree is not built with the $arithmetic arithmetic" >&2; exit 1; }
LC_ALL=C readelf -h "$build/gratings-render" | grep -q "$machine" ||
  { echo "$build/gratings-render is not an $arch program" >&2; exit 1; }

if [ -z "$qemu" ]; then
  echo "== every toolkit-free test ($arch, on this machine)"
  ctest --test-dir "$build" --output-on-failure -j2
else
  for program in "${programs[@]}"; do
    echo "== $program ($arch, qemu-user)"
    "${emulator[@]}" "$build/$program" --gtest_brief=1 --gtest_filter="-$left_out"
  done
fi

# The reference figures (gratings-render --reference-figures: name, a tab, options), each
# rendered as BMP and as PNG on both processors; the architecture's self-test then holds its own
# BMP files against the reference unit's digests.
mapfile -t table < <(build/x86-render/gratings-render --reference-figures)

out=$build/renders
rm -rf "$out"
mkdir -p "$out/x86" "$out/$arch"
compared=0 differ=0
for row in "${table[@]}"; do
  name=${row%%$'\t'*}
  read -r -a options <<<"${row#*$'\t'}"
  for format in bmp png; do
    x86_status=0 arch_status=0
    # Each in its own folder under the same relative name, so that error lines compare.
    (cd "$out/x86" && "$root/build/x86-render/gratings-render" "${options[@]}" --format "$format" \
      -o "$name.$format" 2>"$name.$format.err") || x86_status=$?
    (cd "$out/$arch" && "${emulator[@]}" "$root/$build/gratings-render" "${options[@]}" \
      --format "$format" -o "$name.$format" 2>"$name.$format.err") || arch_status=$?
    compared=$((compared + 1))
    x86_file=absent arch_file=absent
    [ -e "$out/x86/$name.$format" ] && x86_file=present
    [ -e "$out/$arch/$name.$format" ] && arch_file=present
    if [ "$x86_status" != "$arch_status" ] || [ "$x86_file" != "$arch_file" ] ||
      ! cmp -s "$out/x86/$name.$format.err" "$out/$arch/$name.$format.err" ||
      { [ "$x86_file" = present ] && ! cmp -s "$out/x86/$name.$format" "$out/$arch/$name.$format"; }; then
      echo "DIFFERS: $name.$format (${options[*]}): exit $x86_status on x86, $arch_status on $arch" >&2
      differ=$((differ + 1))
    fi
  done
done
echo "$arch renders: $compared compared with x86, $differ differ"
echo "== gratings-render --self-test ($arch)"
"${emulator[@]}" "$build/gratings-render" --self-test | tail -n 2
[ "$differ" -eq 0 ]
