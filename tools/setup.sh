#!/usr/bin/env bash
# Installs the Debian packages zindrel needs to build, run and test;
# with --package also those that tools/package.sh builds and checks with.
# Only missing packages are installed; apt-get update runs at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  liblua5.2-dev libboost-dev libboost-system-dev
  libvorbis-dev libogg-dev zlib1g-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev
  xvfb xauth xdotool
  clang libclang-rt-14-dev clang-format
)
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(dpkg-dev file lintian desktop-file-utils appstream man-db)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
