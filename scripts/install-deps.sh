#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and packaging need, when any
# is missing.
# Safe to run again: on a ready machine it only checks and returns.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nettle-dev
  libspng-dev zlib1g-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  xvfb xauth xdotool time
  fonts-ipafont-gothic fonts-dejavu-core fonts-dejavu-extra
  dpkg-dev help2man lintian desktop-file-utils appstream man-db file
)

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
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
