#!/usr/bin/env bash
# Runs the commands the documentation shows, as a reader would type them, and fails on the
# first that fails:
#   - every ```sh block of README.md, CONTRIBUTING.md and docs/*.md, unless the line before it
#     says
#     "<!-- not run by the documentation test: <why> -->" (installing, a display, long runs),
#     each block in a fresh empty folder where build/ is the build tree, as in a checkout;
#   - every ```python block of those files (with the same exception), by Debian's python3 with
#     the build tree's Python module, each in a fresh empty folder too;
#   - every ```js block (with the same exception), as an ES module run by node in a fresh empty
#     folder where the npm package web/ is installed as node_modules/gratings, once its
#     WebAssembly core is built (scripts/web.sh; skipped before);
#   - every example of gratings-render --help (which its manual page shows), in order, in one
#     fresh empty folder with the build tree first on PATH.
# With "js" after BUILD_DIR, only the ```js blocks run (scripts/web-test.sh, once it has built
# the core).
# usage: scripts/check-documented-commands.sh BUILD_DIR [js]
set -euo pipefail
[ $# -eq 1 ] || { [ $# -eq 2 ] && [ "$2" = js ]; } ||
  { echo "usage: $0 BUILD_DIR [js]" >&2; exit 2; }
only=${2:-}
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_in_empty_folder() {  # name, interpreter (bash, python or node), then the commands on standard input
  local folder=$work/$1 runner
  mkdir "$folder"
  ln -s "$build" "$folder/build"
  local script=$folder.sh
  case $2 in
    bash) runner=(bash -euo pipefail) ;;
    python) runner=(env PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3) ;;
    node)
      mkdir "$folder/node_modules"
      ln -s "$root/web" "$folder/node_modules/gratings"
      script=$folder/main.mjs
      runner=(node) ;;
  esac
  cat >"$script"
  if ! (cd "$folder" && PATH="$build:$PATH" "${runner[@]}" "$script" >"$folder.out" 2>&1); then
    echo "FAILED: $1:" >&2
    cat "$script" >&2
    echo "--- its output:" >&2
    cat "$folder.out" >&2
    exit 1
  fi
  echo "ran $1"
}

blocks=0
documents=("$root/README.md" "$root/CONTRIBUTING.md" "$root"/docs/*.md)
for document in "${documents[@]}"; do
  [ -e "$document" ] || continue
  name=$(basename "$document" .md)
  rm -f "$work"/block*
  awk -v out="$work/block" '
    /^```(sh|python|js)$/ {
      if (!skip) { n++; file = out n "." substr($0, 4); printing = 1 }
      skip = 0; next
    }
    /^```/ { printing = 0; next }
    /<!-- not run by the documentation test:/ { skip = 1; next }
    { if (printing) print > file; else if ($0 != "") skip = 0 }
  ' "$document"
  for block in "$work"/block*; do
    [ -e "$block" ] || continue
    if [ "$only" = js ] && [ "${block##*.}" != js ]; then continue; fi
    blocks=$((blocks + 1))
    case $block in
      *.js)
        if [ -f "$root/web/dist/gratings-core.mjs" ]; then
          run_in_empty_folder "$name-$(basename "$block")" node <"$block"
        else
          echo "skipped $name-$(basename "$block"): the WebAssembly core is not built (scripts/web.sh)"
        fi ;;
      *.sh) run_in_empty_folder "$name-$(basename "$block")" bash <"$block" ;;
      *.python)
        # A build without the Python module (the sanitizer build) cannot run these.
        if [ -d "$build/python/gratings" ]; then
          run_in_empty_folder "$name-$(basename "$block")" python <"$block"
        else
          echo "skipped $name-$(basename "$block"): this build has no Python module"
        fi ;;
    esac
  done
done
[ "$blocks" -gt 0 ] || { echo "FAILED: no command block found in the documents" >&2; exit 1; }
if [ "$only" = js ]; then
  echo "every documented JavaScript block ran: $blocks blocks"
  exit 0
fi

examples=$("$build/gratings-render" --help | sed -n '/^Examples:$/,$p' | sed -n 's/^  //p')
[ -n "$examples" ] || { echo "FAILED: gratings-render --help shows no example" >&2; exit 1; }
run_in_empty_folder help-examples bash <<<"$examples"
echo "every documented command ran: $blocks blocks of the documents and the --help examples"
