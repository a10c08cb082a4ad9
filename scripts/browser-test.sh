#!/usr/bin/env bash
# The browser tests: the web page (web/index.html), served and opened as a file, and the
# jsPsych example (examples/jspsych/), in Debian's Chromium, headless, driven from Node by
# puppeteer-core (from npm; it downloads no browser), their figures, messages and downloads
# checked against BUILD_DIR/gratings-render. Needs the package built (scripts/web.sh); installs
# the tests' and the example's npm packages from their lock files and carries the package into
# web/page/gratings-module.js for the page opened as a file.
# With --bench, runs the benchmark instead (bench/browser/field-to-canvas.mjs): a field's new
# text to the painted canvas.
# usage: scripts/browser-test.sh [--bench] BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bench=false
if [ "${1:-}" = --bench ]; then
  bench=true
  shift
fi
[ $# -eq 1 ] || { echo "usage: $0 [--bench] BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
[ -x "$build/gratings-render" ] || { echo "browser-test.sh: no $build/gratings-render" >&2; exit 1; }
[ -f "$root/web/dist/gratings-core.mjs" ] ||
  { echo "browser-test.sh: the package is not built: run scripts/web.sh first" >&2; exit 1; }
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[ -x "$CHROMIUM" ] || { echo "browser-test.sh: no Chromium at $CHROMIUM (apt install chromium)" >&2; exit 1; }

# No browser of npm's own: the tests drive Debian's.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
for folder in tests/browser examples/jspsych; do
  (cd "$root/$folder" && npm ci --no-audit --no-fund --loglevel=error)
done
node "$root/web/page/carry-package.mjs"

export GRATINGS_BUILD_DIR=$build
if $bench; then
  node "$root/bench/browser/field-to-canvas.mjs"
else
  # One file at a time: each starts a browser, and the machine has two cores.
  cd "$root/tests/browser"
  node --test --test-concurrency=1 page.test.mjs address.test.mjs jspsych.test.mjs
fi
