#!/usr/bin/env bash
# Whole-run figures: converting ten synthetic series with KRSXLIB (beside cp of the same bytes),
# and a whole AUTO series over their eighty library files with KRSXMAK, through a pipe and in a
# pseudo-terminal. Usage: bench/whole_runs.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() {  # prints "wall user+sys peak_kib" of a command run with its stdin from $1
  local input=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" < "$input" > /dev/null
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

for n in 0 1 2 3 4 5 6 7 8 9; do "$build/krsxgen" --seed $((n + 100)) "KRSX.LB$n"; done
series_bytes=$(cat KRSX.LB? | wc -c)

total_wall=0; total_cpu=0; peak=0
for n in 0 1 2 3 4 5 6 7 8 9; do
  printf '%s\n\n\n\n\n\n\n\n\n' "$n" > answers.txt
  read -r wall cpu kib < <(measure answers.txt "$build/KRSXLIB")
  total_wall=$(echo "$total_wall + $wall" | bc); total_cpu=$(echo "$total_cpu + $cpu" | bc)
  [ "$kib" -gt "$peak" ] && peak=$kib
done
mkdir copies
start=$(date +%s.%N)
for n in 0 1 2 3 4 5 6 7 8 9; do cp "KRSX.LB$n" copies/; done
copy_wall=$(echo "$(date +%s.%N) - $start" | bc)
echo "convert ten series ($series_bytes bytes): wall ${total_wall}s, cpu ${total_cpu}s, peak ${peak} KiB; cp of the same files: wall ${copy_wall}s"

printf '80\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n' > auto.txt
read -r wall cpu kib < <(measure auto.txt "$build/KRSXMAK")
echo "AUTO series over 80 libraries, pipe: wall ${wall}s, cpu ${cpu}s, peak ${kib} KiB, KRSX.MAK $(wc -c < KRSX.MAK) bytes"
rm -f KRSX.MAK
"$build/terminal_bytes" "$build/KRSXMAK" "$work" 80 | sed "s/^/AUTO series over 80 libraries, in a terminal: /"
echo
