#!/usr/bin/env bash
# Installs the Debian packages that the build needs, where they are missing; with --package also
# what the whole test suite needs besides (make test, make package and CI): the tools that make
# and check the Debian package, and the real terminals on a private X server for the terminal
# tests.
#   scripts/install-deps.sh [--package]
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libpng-dev unifont libsdl2-dev clang libclang-rt-dev)
if [ "${1:-}" = --package ]; then
  packages+=(dpkg-dev lintian)
  # The real-terminal tests: an X server, the terminals, typing and screenshots, a font for them.
  packages+=(xvfb xterm mlterm kitty xdotool x11-apps imagemagick fonts-dejavu-core)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "please install these Debian packages: ${missing[*]}" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
