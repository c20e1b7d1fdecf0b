#!/usr/bin/env bash
# Installs the Debian packages that the build needs, where they are missing; with --package also
# what the whole test suite and the page need besides (make test, make package, make web and CI):
# the tools that make and check the Debian package, mtools and dosfstools for the disk image
# tests, the real terminals on a private X server for the terminal tests, emscripten, Chromium
# and Firefox for the page and its tests, and the page's browser test driver (playwright-core,
# from tests/web/package-lock.json; it uses the system's browsers and downloads none).
#   scripts/install-deps.sh [--package]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libpng-dev unifont libsdl2-dev clang libclang-rt-dev)
full=false
if [ "${1:-}" = --package ]; then
  full=true
  packages+=(dpkg-dev lintian)
  # The style check of the sources (scripts/format.sh --check).
  packages+=(clang-format-14)
  # The real-terminal tests: an X server, the terminals, typing and screenshots, a font for them,
  # and tmux.
  packages+=(xvfb xterm mlterm kitty xdotool x11-apps imagemagick fonts-dejavu-core tmux)
  # The disk image tests cross-check krsxtool disk with Debian's FAT tools (mformat, mcopy,
  # mkfs.fat, fsck.fat).
  packages+=(mtools dosfstools)
  # The page and its tests in the browsers.
  packages+=(emscripten chromium firefox-esr)
fi

# The page's test driver, once node and npm are there.
install_test_driver() {
  # The driver and the page's script checkers (ESLint, TypeScript), all from the lock file.
  local modules="$here/tests/web/node_modules"
  if ! $full || ! command -v npm >/dev/null; then return 0; fi
  if [ -d "$modules/playwright-core" ] && [ -d "$modules/eslint" ] && [ -d "$modules/typescript" ]; then return 0; fi
  echo "installing the page's test driver and script checkers: npm ci in tests/web"
  (cd "$here/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}
trap install_test_driver EXIT
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if $full; then
  # node and npm may come from elsewhere than Debian (a newer node brings its own npm).
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "please install these Debian packages: ${missing[*]}" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
