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
#     fresh empty folder with the build tree first on PATH;
#   - every picture data/figures/NAME.png that a document shows after a ```sh block and before
#     the next block: the block must have written figures NAME/*.png or NAME/*.bmp, and the
#     picture must be their middle 240 x 240 pixels side by side, in the order of their names,
#     8 white pixels apart, pixel for pixel (Pillow reads both; its PNG bytes may differ
#     between versions, the pixels may not). Every file in data/figures/ must be shown so.
# With "js" after BUILD_DIR, only the ```js blocks run (scripts/web-test.sh, once it has built
# the core). With "pictures" after BUILD_DIR, only the ```sh blocks with pictures run, and they
# write the pictures into data/figures/ instead of being compared with them.
# usage: scripts/check-documented-commands.sh BUILD_DIR [js|pictures]
set -euo pipefail
[ $# -eq 1 ] || { [ $# -eq 2 ] && { [ "$2" = js ] || [ "$2" = pictures ]; }; } ||
  { echo "usage: $0 BUILD_DIR [js|pictures]" >&2; exit 2; }
only=${2:-}
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$only" = pictures ]; then mkdir -p "$root/data/figures"; fi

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

# The picture NAME from the figures a block wrote in its folder's NAME/: compared with
# data/figures/NAME.png, or written there in "pictures" mode.
check_picture() {  # block's folder, picture name
  local figures=$1/$2 committed=$root/data/figures/$2.png
  if [ "$only" != pictures ] && [ ! -f "$committed" ]; then
    echo "FAILED: data/figures/$2.png is shown but not committed (make it with: $0 BUILD_DIR pictures)" >&2
    exit 1
  fi
  if ! /usr/bin/python3 - "$figures" "$committed" "$only" >"$work/picture.out" 2>&1 <<'PYTHON'
import os, sys
from PIL import Image

figures, committed, mode = sys.argv[1:]
names = sorted(n for n in os.listdir(figures) if n.endswith((".png", ".bmp"))) if os.path.isdir(figures) else []
if not names:
    sys.exit(f"the block wrote no figure {os.path.basename(figures)}/*.png or *.bmp")
side, gap = 240, 8
parts = []
for name in names:
    with Image.open(os.path.join(figures, name)) as figure:
        if figure.size != (500, 500):
            sys.exit(f"{name} is {figure.size}, not a 500 x 500 figure")
        left = (500 - side) // 2
        parts.append(figure.crop((left, left, left + side, left + side)))
colour = "L" if all(part.mode == "L" for part in parts) else "RGB"
strip = Image.new(colour, (len(parts) * side + (len(parts) - 1) * gap, side), "white")
for i, part in enumerate(parts):
    strip.paste(part.convert(colour), (i * (side + gap), 0))
if mode == "pictures":
    strip.save(committed, optimize=True)
    sys.exit(0)
with Image.open(committed) as shown:
    if shown.mode != strip.mode or shown.size != strip.size:
        sys.exit(f"it is {shown.mode} {shown.size}; the figures make {strip.mode} {strip.size}")
    if shown.tobytes() != strip.tobytes():
        sys.exit("its pixels differ from the figures the block wrote")
PYTHON
  then
    echo "FAILED: data/figures/$2.png:" >&2
    cat "$work/picture.out" >&2
    exit 1
  fi
  if [ "$only" = pictures ]; then echo "wrote data/figures/$2.png"; else echo "checked data/figures/$2.png"; fi
}

blocks=0
shown_pictures=()
documents=("$root/README.md" "$root/CONTRIBUTING.md" "$root"/docs/*.md)
for document in "${documents[@]}"; do
  [ -e "$document" ] || continue
  name=$(basename "$document" .md)
  rm -f "$work"/block*
  # A picture shown after a ```sh block that runs is listed in blockN.pictures; one shown
  # anywhere else, in block0.pictures, which fails the test.
  awk -v out="$work/block" '
    /^```(sh|python|js)$/ {
      if (!skip) { n++; file = out n "." substr($0, 4); printing = 1 }
      shows = (!skip && $0 == "```sh") ? n : 0
      skip = 0; next
    }
    /^```/ { if (!printing) shows = 0; printing = 0; next }
    /<!-- not run by the documentation test:/ { skip = 1; next }
    {
      if (printing) { print > file; next }
      if ($0 != "") skip = 0
      line = $0
      while (match(line, /\(data\/figures\/[^)\/]+\.png\)/)) {
        print substr(line, RSTART + 14, RLENGTH - 19) > (out shows ".pictures")
        line = substr(line, RSTART + RLENGTH)
      }
    }
  ' "$document"
  if [ -e "$work/block0.pictures" ]; then
    echo "FAILED: $name shows $(tr '\n' ' ' <"$work/block0.pictures")not after a block that runs and makes it" >&2
    exit 1
  fi
  for block in "$work"/block*; do
    [ -e "$block" ] || continue
    case $block in *.pictures) continue ;; esac
    pictures=${block%.*}.pictures
    if [ "$only" = js ] && [ "${block##*.}" != js ]; then continue; fi
    if [ "$only" = pictures ] && [ ! -e "$pictures" ]; then continue; fi
    blocks=$((blocks + 1))
    case $block in
      *.js)
        if [ -f "$root/web/dist/gratings-core.mjs" ]; then
          run_in_empty_folder "$name-$(basename "$block")" node <"$block"
        else
          echo "skipped $name-$(basename "$block"): the WebAssembly core is not built (scripts/web.sh)"
        fi ;;
      *.sh)
        run_in_empty_folder "$name-$(basename "$block")" bash <"$block"
        if [ -e "$pictures" ]; then
          while IFS= read -r picture; do
            check_picture "$work/$name-$(basename "$block")" "$picture"
            shown_pictures+=("$picture")
          done <"$pictures"
        fi ;;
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
if [ "$only" = pictures ]; then
  echo "wrote the pictures of $blocks blocks"
  exit 0
fi
# Every committed picture is one a document shows and this test checks.
for committed in "$root"/data/figures/*; do
  [ -e "$committed" ] || continue
  picture=$(basename "$committed")
  case " ${shown_pictures[*]} " in
    *" ${picture%.png} "*) ;;
    *) echo "FAILED: data/figures/$picture is shown after no block that makes it" >&2; exit 1 ;;
  esac
done

examples=$("$build/gratings-render" --help | sed -n '/^Examples:$/,$p' | sed -n 's/^  //p')
[ -n "$examples" ] || { echo "FAILED: gratings-render --help shows no example" >&2; exit 1; }
run_in_empty_folder help-examples bash <<<"$examples"
echo "every documented command ran: $blocks blocks of the documents and the --help examples"
