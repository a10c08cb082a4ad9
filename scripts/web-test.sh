#!/usr/bin/env bash
# Builds the WebAssembly core (scripts/web.sh) and runs the npm package's tests (web/test/,
# Node's test runner) against the native renderer of the main build, build/gratings-render
# (or $GRATINGS_RENDER), which makes the reference files as the tests run: every figure and
# conversion of their tables, and the tarball of `npm pack` installed offline and used; then
# the documents' JavaScript examples (scripts/check-documented-commands.sh BUILD js).
# usage: scripts/web-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

renderer=${GRATINGS_RENDER:-$root/build/gratings-render}
[ -x "$renderer" ] || { echo "web-test.sh: no renderer at $renderer (build build/ first)" >&2; exit 1; }
bash scripts/web.sh
(cd web && GRATINGS_RENDER=$renderer node --test test/*.test.js)
bash scripts/check-documented-commands.sh "$(dirname "$renderer")" js
