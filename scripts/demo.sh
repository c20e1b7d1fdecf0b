#!/usr/bin/env bash
# Makes demo/ with two synthetic series (krsxtool demo), converts them into the library file set
# with KRSXLIB through a pipe, checks with krsxtool pieces that the course maker cannot get stuck
# on them, and starts the course maker there, once its hint has been read.
# Usage: scripts/demo.sh BUILD_DIR   (make demo runs it after the build)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/demo.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/demo"

for program in krsxtool KRSXLIB; do
  if [ ! -x "$build/$program" ]; then
    echo "demo: $build/$program is not built" >&2
    exit 1
  fi
done

# demo/ may hold what the user made in an earlier demo (a KRSX.MAK, a plan): it is kept. The
# demo's own files are made again where they are missing; one of their names that holds
# anything else is the user's, and then the demo stops without touching it.
mkdir -p "$demo"
if ! written=$("$build/krsxtool" demo --seed 1 "$demo" 2>&1); then
  printf '%s\n' "$written" | sed 's/^/demo: /' >&2
  exit 1
fi

# The library maker's dialogue, in a folder of its own: the series digit, then one answer per
# course (an empty answer converts it); after course 8 it ends by itself. Each run writes
# KRSXLIB.HED anew, so series 0 goes last and the header file is its own, as krsxtool demo
# --libraries makes it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$demo/KRSX.LB0" "$demo/KRSX.LB1" "$scratch/"
transcript="$scratch/transcript"
for digit in 1 0; do
  if ! { echo "$digit"; for course in 1 2 3 4 5 6 7 8; do echo; done; } |
      (cd "$scratch" && "$build/KRSXLIB") >"$transcript" 2>&1; then
    cat "$transcript" >&2
    echo "demo: KRSXLIB failed on KRSX.LB$digit" >&2
    exit 1
  fi
  # Demos before this one left the header file of series 1: that one is the demo's too.
  [ "$digit" = 1 ] && cp "$scratch/KRSXLIB.HED" "$scratch/header-of-series-1"
done
if [ -e "$demo/KRSXLIB.HED" ] && cmp -s "$demo/KRSXLIB.HED" "$scratch/header-of-series-1"; then
  rm "$demo/KRSXLIB.HED"
fi
made=(KRSXLIB.HED $(for number in $(seq -w 1 16); do echo "KRSXLIB.M$number"; done))
for file in "${made[@]}"; do
  if [ -e "$demo/$file" ] && ! cmp -s "$scratch/$file" "$demo/$file"; then
    echo "demo: $demo/$file is not the demo's: it is kept; move it away and run the demo again" >&2
    exit 1
  fi
done
for file in "${made[@]}"; do
  [ -e "$demo/$file" ] || mv "$scratch/$file" "$demo/$file"
done
cd "$demo"

missing=0
for number in $(seq -w 1 16); do
  file="KRSXLIB.M$number"
  if [ ! -f "$file" ] || [ "$(wc -c <"$file")" -ne 28144 ]; then
    echo "demo: $file is missing or not 28144 bytes" >&2
    missing=1
  fi
done
if [ ! -s KRSXLIB.HED ] || [ "$missing" -ne 0 ]; then
  exit 1
fi
echo "demo: KRSXLIB.HED and the library files KRSXLIB.M01 to KRSXLIB.M16 are in"
echo "      $demo"
if ! "$build/krsxtool" pieces . >/dev/null; then
  echo "demo: krsxtool pieces finds problems in the library files:" >&2
  "$build/krsxtool" pieces . >&2 || true
  exit 1
fi

if [ -x "$build/KRSXMAK" ]; then
  # The course maker clears the screen as it starts, so the hint waits until it has been read.
  echo "demo: the course maker asks how many library files there are: answer 16,"
  echo "      then Y to create KRSX.MAK. At each SELECT prompt: Y takes the piece shown,"
  echo "      N (or the down arrow) shows the next one, A chooses the rest at random."
  echo "      Tab shows the piece magnified (on a terminal of 107 columns or more it"
  echo "      stands beside the screen). After 終了しました (finished)"
  echo "      KRSX.MAK is complete; any key ends the program."
  if [ -t 0 ] && [ -t 1 ]; then
    printf 'demo: press Enter to start the course maker. '
    read -r _
  fi
  exec "$build/KRSXMAK"
fi
echo "demo: the course maker is not built yet; the folder is ready for it (run KRSXMAK in $demo)."
