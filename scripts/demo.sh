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

rm -rf "$demo"
mkdir "$demo"
cd "$demo"

"$build/krsxtool" demo --seed 1 . >/dev/null

# The library maker's dialogue: the series digit, then one answer per course (an empty answer
# converts it); after course 8 it ends by itself.
transcript=$(mktemp)
trap 'rm -f "$transcript"' EXIT
for digit in 0 1; do
  if ! { echo "$digit"; for course in 1 2 3 4 5 6 7 8; do echo; done; } |
      "$build/KRSXLIB" >"$transcript" 2>&1; then
    cat "$transcript" >&2
    echo "demo: KRSXLIB failed on KRSX.LB$digit" >&2
    exit 1
  fi
done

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
  echo "      Tab shows the piece magnified (beside the screen on a terminal of 107 columns)."
  echo "      After 終了しました (finished) KRSX.MAK is complete; any key ends the program."
  if [ -t 0 ] && [ -t 1 ]; then
    printf 'demo: press Enter to start the course maker. '
    read -r _
  fi
  exec "$build/KRSXMAK"
fi
echo "demo: the course maker is not built yet; the folder is ready for it (run KRSXMAK in $demo)."
