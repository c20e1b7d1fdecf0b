#!/usr/bin/env bash
# Runs KRSXMAK of two builds through a whole AUTO series over eighty library files under a range
# of file-size limits (prlimit --fsize), with its output on a pseudo-terminal (script), so that the
# terminal display shows every change and the writes wait only within reserved room, and with its
# output on a pipe (the transcript); compares every byte sent to the terminal or the pipe, the
# status and every file left. Needs script and prlimit (util-linux).
# Usage: fuzz/replay_limited_runs.sh OLD_BUILD NEW_BUILD
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir set
for n in 0 1 2 3 4 5 6 7 8 9; do
  "$new/krsxgen" --seed $((n + 100)) "set/KRSX.LB$n"
  (cd set && printf '%s\n\n\n\n\n\n\n\n\n' "$n" | "$new/KRSXLIB" > /dev/null)
done
rm set/KRSX.LB?
printf '80\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n' > auto.txt
runs=0; differ=0
for limit in 500 9000 20000 40000 60000 77777 100000 120000 150000 1000000; do
  for output in terminal pipe; do
    for side in old new; do
      build=$old; [ "$side" = new ] && build=$new
      rm -rf "$side" && cp -r set "$side"
      command="prlimit --fsize=$limit $build/KRSXMAK --seed 7 < $work/auto.txt"
      status=0
      if [ "$output" = terminal ]; then
        (cd "$side" && TERM=xterm script -q -e -c "$command" /dev/null > "../$side.out" 2>&1) || status=$?
      else
        (cd "$side" && sh -c "$command" > "../$side.out" 2> "../$side.err") || status=$?
        cat "$side.err" >> "$side.out"
      fi
      echo "status $status" >> "$side.out"
    done
    runs=$((runs + 1))
    if ! cmp -s old.out new.out || ! diff -r old new > /dev/null; then
      differ=$((differ + 1))
      echo "differs: limit $limit, $output"
    fi
  done
done
echo "$runs limited runs through both builds, $differ differ"
[ "$differ" -eq 0 ]
