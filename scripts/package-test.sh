#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and checks what they hold: their file lists,
# owners and modes; their Depends lines against the libraries the binaries really load and the
# fonts the window uses; lintian; the manual pages as man renders them; the desktop entry and
# the AppStream metainfo as their validators see them; that the packaged renderer writes the
# same files as the build in build/; and, as root with debootstrap, that both packages install
# with apt into a fresh Debian root, where the programs and `import gratings` work and agree,
# the module's byte code is compiled on installation, and `apt remove` leaves none of their
# files behind.
# Needs dpkg-deb, lintian, desktop-file-validate, appstreamcli, help2man and man. With the two
# package files as arguments (programs, then Python module), checks those instead of building.
set -euo pipefail
given=${1:+$(realpath "$1")}
given_python=${2:+$(realpath "$2")}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if [ -n "$given" ] && [ -n "$given_python" ]; then
  deb=$given
  python_deb=$given_python
else
  built=$(bash scripts/package.sh | tail -n 2)
  deb=$(head -n 1 <<<"$built")
  python_deb=$(tail -n 1 <<<"$built")
fi
version=$(sed -n 's/^project(gratings VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "gratings_${version}_${arch}.deb" ] || fail "package is named $deb"
[ "$(basename "$python_deb")" = "python3-gratings_${version}_${arch}.deb" ] \
  || fail "the Python package is named $python_deb"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tree=$tmp/root
dpkg-deb -x "$deb" "$tree"

# --- The files: exactly these, owned by root, with Debian's modes ---------------------------------
metainfo=usr/share/metainfo/org.example.gratings.metainfo.xml
expected_files="./usr/bin/gratings 755
./usr/bin/gratings-render 755
./usr/share/applications/gratings.desktop 644
./usr/share/doc/gratings/changelog.gz 644
./usr/share/doc/gratings/copyright 644
./usr/share/icons/hicolor/scalable/apps/gratings.svg 644
./$metainfo 644
./usr/share/man/man1/gratings-render.1.gz 644
./usr/share/man/man1/gratings.1.gz 644"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 ~ /^-/ {print $6, $1}' <<<"$listing" | sed 's/ -rwxr-xr-x$/ 755/; s/ -rw-r--r--$/ 644/' | sort)
[ "$files" = "$(sort <<<"$expected_files")" ] || fail "file list differs:
$(diff <(sort <<<"$expected_files") <(echo "$files") || true)"
awk '$1 !~ /^[-d]/' <<<"$listing" | grep . && fail "the package holds links or special files"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' <<<"$listing" | grep . && fail "directories not 755"
awk '$2 != "root/root" {print}' <<<"$listing" | grep . && fail "entries not owned by root/root"
for program in gratings gratings-render; do
  file "$tree/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# --- The control fields ------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gratings ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Section)" ] || fail "no Section"
grep -Eq '^[^<>]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
[ -z "$(field Homepage)" ] || fail "Homepage: $(field Homepage) (the project has none)"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 5 ] || fail "the description has no long text"
info=$(dpkg-deb -I "$deb")
grep -q '^ Depends: ' <<<"$info" || fail "dpkg-deb -I shows no Depends"

# Every package listed, without its version constraint.
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g' | grep .)
has_dependency() { grep -qx "$1" <<<"$depends"; }
# Each shared library a program loads directly must come from a package in Depends.
for program in gratings gratings-render; do
  bin=$tree/usr/bin/$program
  needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "$program needs no library?"
  for lib in $needed; do
    # (the dynamic loader is listed by its path alone)
    path=$(ldd "$bin" | awk -v lib="$lib" '$1 == lib {print $3} $1 ~ ("/" lib "$") {print $1}')
    [ -n "$path" ] || { fail "$program: $lib not found"; continue; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null \
            || dpkg -S "/usr$path" 2>/dev/null || true)
    owner=${owner%%:*}
    [ -n "$owner" ] || { fail "$program: no package owns $path"; continue; }
    has_dependency "$owner" || fail "$program loads $lib from $owner, which Depends lacks"
  done
done
# The window's fonts are found by name at run time, not linked.
for font_package in fonts-ipafont-gothic fonts-dejavu-extra; do
  has_dependency "$font_package" || fail "Depends lacks $font_package"
done

# --- lintian -------------------------------------------------------------------------------------
lintian_rc=0
lintian --fail-on error "$deb" >"$tmp/lintian.out" 2>&1 || lintian_rc=$?
# (lintian's remark about running as root is no finding.)
lintian_out=$(grep -v '^running with root privileges' "$tmp/lintian.out" || true)
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors:
$lintian_out"
[ -n "$lintian_out" ] && echo "lintian says (no errors):" && echo "$lintian_out"

# --- The manual pages ----------------------------------------------------------------------------
render_man() {  # man's page as a user sees it; groff's warnings go to $tmp/man.err
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>"$tmp/man.err"
}
has_sections() {  # page, then the section headings it must have
  local page=$1 section
  shift
  for section in "$@"; do
    grep -qx "$section" "$tmp/$page.txt" || fail "$page(1) has no $section section"
  done
}
for page in gratings gratings-render; do
  render_man "$tree/usr/share/man/man1/$page.1.gz" >"$tmp/$page.txt" || fail "man cannot show $page(1)"
  [ -s "$tmp/man.err" ] && fail "man warns about $page(1): $(cat "$tmp/man.err")"
done
has_sections gratings NAME SYNOPSIS DESCRIPTION FILES "PICTURE FORMAT" "EXIT STATUS" "SEE ALSO"
has_sections gratings-render NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "SEE ALSO"
# The exit status of gratings-render is a section of its own, or a part of the options' text.
grep -qxE 'EXIT STATUS| +Exit status:' "$tmp/gratings-render.txt" \
  || fail "gratings-render(1) does not give the exit status"
# gratings-render(1) is made from --help: every option and every example of the packaged program
# must be on the page, the examples one command a line.
help=$("$tree/usr/bin/gratings-render" --help)
options=$(grep -oE '^ +(-[a-zA-Z], )?--[a-z][a-z-]*' <<<"$help" | grep -oE -- '--[a-z-]+$' | sort -u)
[ "$(wc -l <<<"$options")" -ge 5 ] || fail "gratings-render --help lists too few options: $options"
for option in $options; do
  grep -qE -- "^ +(-[a-zA-Z], )?$option( |=|$)" "$tmp/gratings-render.txt" \
    || fail "gratings-render(1) does not describe $option"
done
examples=$(grep -E '^ +gratings-render ' <<<"$help" | sed 's/^ *//')
[ -n "$examples" ] || fail "gratings-render --help shows no example"
while IFS= read -r example; do
  grep -qxF -- "$example" <(sed 's/^ *//' "$tmp/gratings-render.txt") \
    || fail "gratings-render(1) does not show the example on one line: $example"
done <<<"$examples"

# --- Desktop entry, icon and metainfo ---------------------------------------------------------
desktop=$tree/usr/share/applications/gratings.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no hicolor icon $icon"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$tree/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a packaged program"
out=$(appstreamcli validate --no-net "$tree/$metainfo" 2>&1) || fail "appstreamcli validate: $out"
out=$(appstreamcli validate-tree --no-net "$tree" 2>&1) || fail "appstreamcli validate-tree: $out"
grep -q "<launchable type=\"desktop-id\">gratings.desktop</launchable>" "$tree/$metainfo" \
  || fail "the metainfo does not launch gratings.desktop"
grep -q "<screenshot" "$tree/$metainfo" || fail "the metainfo has no screenshot"

# --- The packaged renderer writes what the development build writes ---------------------------
reference=build/gratings-render
if [ ! -x "$reference" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j2 --target gratings-render >/dev/null
fi
[ "$("$tree/usr/bin/gratings-render" --version)" = "gratings-render $version" ] \
  || fail "gratings-render --version does not say $version"
cases=(
  ""
  "--pattern plaid --radius 150 --inset-period 7"
  "--pattern horizontal --surround-low=-20 --background 100 --surround-period 9"
  "--radius 400 --inset-low 30 --inset-high 200 --inset-period 3"
)
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086  # each case is a list of words
  "$tree/usr/bin/gratings-render" $args -o "$tmp/packaged.bmp" \
    || fail "packaged gratings-render $args failed"
  # shellcheck disable=SC2086
  "$reference" $args -o "$tmp/reference.bmp"
  [ "$(stat -c %s "$tmp/packaged.bmp")" = 750054 ] || fail "packaged picture ($args) is not 750054 bytes"
  cmp -s "$tmp/packaged.bmp" "$tmp/reference.bmp" || fail "packaged picture ($args) differs from build/'s"
done

# --- The Python module's package ----------------------------------------------------------------
python_tree=$tmp/python-root
dpkg-deb -x "$python_deb" "$python_tree"
module_dir=./usr/lib/python3/dist-packages/gratings
extension=$(cd "$python_tree" && ls $module_dir/_gratings.cpython-*.so)
expected_python_files="$module_dir/__init__.py 644
$module_dir/_display.py 644
$module_dir/_gratings.pyi 644
$module_dir/py.typed 644
$extension 644
./usr/share/doc/python3-gratings/changelog.gz 644
./usr/share/doc/python3-gratings/copyright 644"
python_listing=$(dpkg-deb -c "$python_deb")
files=$(awk '$1 ~ /^-/ {print $6, $1}' <<<"$python_listing" | sed 's/ -rwxr-xr-x$/ 755/; s/ -rw-r--r--$/ 644/' | sort)
[ "$files" = "$(sort <<<"$expected_python_files")" ] || fail "Python package file list differs:
$(diff <(sort <<<"$expected_python_files") <(echo "$files") || true)"
awk '$1 !~ /^[-d]/ || ($1 ~ /^d/ && $1 != "drwxr-xr-x") || $2 != "root/root"' <<<"$python_listing" \
  | grep . && fail "the Python package holds links, special files, or wrong modes or owners"
file "$python_tree/$extension" | grep -q ', stripped' || fail "the Python extension is not stripped"
[ "$(dpkg-deb -f "$python_deb" Package)" = python3-gratings ] || fail "Python package: Package"
[ "$(dpkg-deb -f "$python_deb" Version)" = "$version" ] || fail "Python package: Version"
python_depends=$(dpkg-deb -f "$python_deb" Depends)
for needed in python3-numpy 'python3 (>= 3.' 'python3 (<< 3.' libstdc++6; do
  grep -qF "$needed" <<<"$python_depends" || fail "the Python package's Depends lacks $needed"
done
lintian_rc=0
lintian --fail-on error "$python_deb" >"$tmp/lintian.out" 2>&1 || lintian_rc=$?
lintian_out=$(grep -v '^running with root privileges' "$tmp/lintian.out" || true)
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors on the Python package:
$lintian_out"
[ -n "$lintian_out" ] && echo "lintian says of the Python package (no errors):" && echo "$lintian_out"

# The packaged module, on this machine's NumPy, draws and saves what the packaged renderer writes.
python_check='
import os, sys, numpy as np, gratings
render, folder = sys.argv[1], sys.argv[2]
assert os.path.dirname(gratings.__file__).endswith("dist-packages/gratings"), gratings.__file__
args = ["--pattern", "plaid", "--radius", "150", "--inset-period", "7"]
for fmt in ("bmp", "png"):
    target = f"{folder}/render.{fmt}"
    assert os.spawnv(os.P_WAIT, render, [render, *args, "--format", fmt, "-o", target]) == 0
    gratings.save(f"{folder}/module.{fmt}", pattern="plaid", radius=150, inset_period=7)
    assert open(target, "rb").read() == open(f"{folder}/module.{fmt}", "rb").read(), fmt
bmp = np.frombuffer(open(f"{folder}/render.bmp", "rb").read(), np.uint8, offset=54)
assert (bmp.reshape(500, 500, 3)[::-1, :, ::-1] == gratings.draw(pattern="plaid", radius=150, inset_period=7)).all()
print("the packaged module agrees with the packaged renderer")
'
PYTHONPATH="$python_tree/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -c "$python_check" "$tree/usr/bin/gratings-render" "$tmp" \
  || fail "the packaged Python module does not agree with the packaged renderer"

# --- cmake --install under /usr/local: where Debian's python3 finds the module ---------------------
# (only for packages this script built, whose build tree is build/package)
if [ -z "$given" ] && [ -f build/package/CMakeCache.txt ]; then
  DESTDIR="$tmp/local" cmake --install build/package --prefix /usr/local --component python >/dev/null
  local_site=$(/usr/bin/python3 -c 'import sys; print(f"/usr/local/lib/python{sys.version_info[0]}.{sys.version_info[1]}/dist-packages")')
  /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$local_site" \
    || fail "Debian's python3 does not read $local_site"
  [ -f "$tmp/local$local_site/gratings/__init__.py" ] \
    || fail "cmake --install --prefix /usr/local does not put the module in $local_site"
  PYTHONPATH="$tmp/local$local_site" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
    'import gratings, sys; assert gratings.__file__.startswith(sys.argv[1]); gratings.draw()' \
    "$tmp/local$local_site" || fail "the module installed under /usr/local does not work"
fi

# --- Both packages installed by apt into a fresh Debian root -----------------------------------
# As root, or through sudo without a password.
as_root=()
[ "$(id -u)" -eq 0 ] || { sudo -n true 2>/dev/null && as_root=(sudo -n); }
if { [ "$(id -u)" -eq 0 ] || [ ${#as_root[@]} -gt 0 ]; } && command -v debootstrap >/dev/null; then
  fresh=$tmp/fresh
  mirror=${GRATINGS_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  # The root's files belong to root: it goes when the test ends, whatever way.
  trap '"${as_root[@]}" rm -rf "$tmp"' EXIT
  if "${as_root[@]}" debootstrap --variant=minbase bookworm "$fresh" "$mirror" \
       >"$tmp/debootstrap.log" 2>&1; then
    "${as_root[@]}" cp "$deb" "$python_deb" "$fresh/tmp/"
    "${as_root[@]}" cp "$tmp/render.bmp" "$fresh/tmp/expected.bmp"
    if "${as_root[@]}" chroot "$fresh" /usr/bin/env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
         --no-install-recommends "/tmp/$(basename "$deb")" "/tmp/$(basename "$python_deb")" \
         >"$tmp/apt.log" 2>&1; then
      "${as_root[@]}" chroot "$fresh" /usr/bin/gratings-render --pattern plaid --radius 150 \
        --inset-period 7 -o /tmp/installed.bmp || fail "the installed gratings-render fails"
      cmp -s "$fresh/tmp/installed.bmp" "$fresh/tmp/expected.bmp" \
        || fail "the installed gratings-render writes another picture"
      "${as_root[@]}" chroot "$fresh" /usr/bin/env PYTHONDONTWRITEBYTECODE=1 python3 \
        -c "$python_check" /usr/bin/gratings-render /tmp \
        || fail "import gratings fails in the fresh root"
      [ -x "$fresh/usr/bin/gratings" ] || fail "the window program is not installed"
      # The module's byte code is made on installation, as Debian's Python packages make theirs,
      # and an import by root (which writes byte code that is missing) then adds nothing.
      site=/usr/lib/python3/dist-packages/gratings
      compgen -G "$fresh$site/__pycache__/__init__.cpython-3*.pyc" >/dev/null \
        || fail "the module's byte code is not compiled on installation"
      pyc_before=$(cd "$fresh$site" && find . | sort)
      # (PYTHONDONTWRITEBYTECODE, were it set here, would hide what an import writes)
      "${as_root[@]}" chroot "$fresh" /usr/bin/env -u PYTHONDONTWRITEBYTECODE python3 \
        -c 'import gratings; gratings.draw()' \
        || fail "import gratings by root fails in the fresh root"
      [ "$(cd "$fresh$site" && find . | sort)" = "$pyc_before" ] \
        || fail "import gratings by root writes files the package does not know"
      # apt remove takes away every file of both packages, the byte code included: what stays of
      # their lists is only folders that other packages own too.
      owned=$("${as_root[@]}" chroot "$fresh" dpkg -L gratings python3-gratings | sort -u)
      if "${as_root[@]}" chroot "$fresh" /usr/bin/env DEBIAN_FRONTEND=noninteractive \
           apt-get remove -y -qq gratings python3-gratings >"$tmp/apt-remove.log" 2>&1; then
        [ ! -e "$fresh$site" ] || fail "apt remove leaves $site: $(cd "$fresh$site" && find . | tr '\n' ' ')"
        while IFS= read -r path; do
          # (dpkg -L puts an empty line between the packages' lists)
          [ -n "$path" ] && [ "$path" != /. ] || continue
          [ -e "$fresh$path" ] || [ -L "$fresh$path" ] || continue
          if [ -d "$fresh$path" ] && [ ! -L "$fresh$path" ] &&
             "${as_root[@]}" chroot "$fresh" dpkg -S "$path" >/dev/null 2>&1; then
            continue
          fi
          fail "apt remove leaves $path"
        done <<<"$owned"
      else
        fail "apt cannot remove the packages in the fresh root: $(tail -n 5 "$tmp/apt-remove.log")"
      fi
    else
      fail "apt cannot install the packages in a fresh root: $(tail -n 5 "$tmp/apt.log")"
    fi
  else
    fail "debootstrap failed: $(tail -n 3 "$tmp/debootstrap.log")"
  fi
else
  echo "package test: neither root nor sudo, or no debootstrap: the packages are not" \
       "installed in a fresh root" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test: $deb and $python_deb passed"
