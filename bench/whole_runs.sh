#!/usr/bin/env bash
# Whole-run figures: converting ten synthetic series with KRSXLIB (beside cp of the same bytes),
# and a whole AUTO series over their eighty library files with KRSXMAK, through a pipe and in a
# pseudo-terminal. Given several build folders (say an older build and a newer one), measures each
# in turn in the same run, so that their figures stand side by side.
# Usage: bench/whole_runs.sh [BUILD_DIR...]   (default: build)
set -euo pipefail
[ $# -eq 0 ] && set -- build
builds=()
for dir in "$@"; do builds+=("$(cd "$dir" && pwd)"); done
generator=${builds[0]}/krsxgen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pipe_runs=10  # the pipe run takes about 10 ms: its CPU time is the mean of several

measure() {  # prints "wall user+sys peak_kib" of a command run with its stdin from $1
  local input=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" < "$input" > /dev/null
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

for n in 0 1 2 3 4 5 6 7 8 9; do "$generator" --seed $((n + 100)) "KRSX.LB$n"; done
series_bytes=$(cat KRSX.LB? | wc -c)
printf '80\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n' > auto.txt

for build in "${builds[@]}"; do
  echo "== $build"
  rm -f KRSXLIB.* KRSX.MAK; rm -rf copies
  # The ten conversions as one timed loop, and the copies likewise: a conversion now takes a few
  # milliseconds, below what /usr/bin/time can tell of a single process.
  for n in 0 1 2 3 4 5 6 7 8 9; do printf '%s\n\n\n\n\n\n\n\n\n' "$n" > "answers$n.txt"; done
  start=$(date +%s.%N)
  for n in 0 1 2 3 4 5 6 7 8 9; do "$build/KRSXLIB" < "answers$n.txt" > /dev/null; done
  convert_wall=$(echo "$(date +%s.%N) - $start" | bc)
  peak=0
  for n in 0 1; do
    read -r wall cpu kib < <(measure "answers$n.txt" "$build/KRSXLIB")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  mkdir copies
  start=$(date +%s.%N)
  for n in 0 1 2 3 4 5 6 7 8 9; do cp "KRSX.LB$n" copies/; done
  copy_wall=$(echo "$(date +%s.%N) - $start" | bc)
  echo "convert ten series ($series_bytes bytes): wall ${convert_wall}s, peak ${peak} KiB; cp of the same files: wall ${copy_wall}s; ratio $(echo "scale=1; $convert_wall / $copy_wall" | bc)x"

  sum_wall=0; sum_cpu=0; peak=0
  for run in $(seq "$pipe_runs"); do
    rm -f KRSX.MAK
    read -r wall cpu kib < <(measure auto.txt "$build/KRSXMAK")
    sum_wall=$(echo "$sum_wall + $wall" | bc); sum_cpu=$(echo "$sum_cpu + $cpu" | bc)
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "AUTO series over 80 libraries, pipe (mean of $pipe_runs): wall $(echo "scale=4; $sum_wall / $pipe_runs" | bc)s, cpu $(echo "scale=4; $sum_cpu / $pipe_runs" | bc)s, peak ${peak} KiB, KRSX.MAK $(wc -c < KRSX.MAK) bytes"
  for run in 1 2 3; do
    rm -f KRSX.MAK
    "$build/terminal_bytes" "$build/KRSXMAK" "$work" 80 | sed "s/^/AUTO series over 80 libraries, in a terminal: /"
  done
done
