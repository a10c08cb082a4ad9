#!/usr/bin/env bash
# Records src/figure_file/reference_digests.h: for every reference figure
# (`gratings-render --reference-figures`), the error its drawing stops with and the SHA-256 of
# its BMP file, as this build's renderer draws it. Run it with the x87 build on the reference
# unit (the processor the sine tables were generated on), after a change that is meant to change
# a figure; `gratings-render --self-test` on every other build then compares with these.
# usage: scripts/record-reference-digests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
renderer=$build/gratings-render
grep -q 'GRATINGS_ARITHMETIC:STRING=x87' "$build/CMakeCache.txt" ||
  { echo "record with the x87 build: $build is not one" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "// Recorded by scripts/record-reference-digests.sh with the x87 build on the reference unit;"
  echo "// do not edit. For each reference figure (figure_file/reference_figures.h): the error its"
  echo "// drawing stops with, and the SHA-256 of its BMP file."
  echo "#ifndef GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_"
  echo "#define GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_"
  echo
  echo "namespace gratings {"
  echo
  echo "struct ReferenceDigest {"
  echo "  const char* name;"
  echo "  const char* stop;"
  echo "  const char* bmp_sha256;"
  echo "};"
  echo
  echo "inline constexpr ReferenceDigest kReferenceDigests[] = {"
  "$renderer" --reference-figures | while IFS=$'\t' read -r name options; do
    read -r -a words <<<"$options"
    status=0
    "$renderer" "${words[@]}" -o "$work/figure.bmp" 2>"$work/error" || status=$?
    case $status in
      0) stop= ;;
      1) if grep -q 'による' "$work/error"; then stop=EZeroDivide; else stop=EInvalidOp; fi ;;
      *) echo "$name: exit status $status: $(cat "$work/error")" >&2; exit 1 ;;
    esac
    [ -e "$work/figure.bmp" ] || { echo "$name: no file written" >&2; exit 1; }
    digest=$(sha256sum "$work/figure.bmp" | cut -d' ' -f1)
    rm -f "$work/figure.bmp"
    echo "    {\"$name\", \"$stop\", \"$digest\"},"
  done
  echo "};"
  echo
  echo "}  // namespace gratings"
  echo
  echo "#endif  // GRATINGS_FIGURE_FILE_REFERENCE_DIGESTS_H_"
} >"$work/digests.h"
mv "$work/digests.h" "$root/src/figure_file/reference_digests.h"
echo "wrote src/figure_file/reference_digests.h"
