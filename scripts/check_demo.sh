#!/usr/bin/env bash
# The demo run twice in a copy of the project's scripts, as `make demo` runs it: the second run
# keeps what the user made in demo/ (a KRSX.MAK), makes again what the demo made and the user
# removed, and stops, touching nothing, where a file of the demo's names holds the user's work.
# Run by ctest as DemoKeepsTheUsersWork:   scripts/check_demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/scripts"
cp "$here/demo.sh" "$root/scripts/"
demo="$root/demo"

fail() { echo "check_demo: $*" >&2; exit 1; }
# The course maker gets no answers here: it ends with status 1 when its input ends, after the
# demo's own work is done.
run_demo() { bash "$root/scripts/demo.sh" "$build" </dev/null >"$root/out" 2>"$root/err" || true; }

run_demo
[ -s "$demo/KRSXLIB.M16" ] || fail "the first demo made no KRSXLIB.M16: $(cat "$root/err")"
cp "$demo/KRSXLIB.M03" "$root/M03"
echo "a series the user made" >"$demo/KRSX.MAK"
echo "my notes" >"$demo/my.plan"
rm "$demo/KRSXLIB.M03" "$demo/KRSX.LB1"

run_demo
[ "$(cat "$demo/KRSX.MAK")" = "a series the user made" ] || fail "the second demo replaced KRSX.MAK"
[ "$(cat "$demo/my.plan")" = "my notes" ] || fail "the second demo replaced my.plan"
cmp -s "$demo/KRSXLIB.M03" "$root/M03" || fail "the second demo did not make KRSXLIB.M03 again"
[ -s "$demo/KRSX.LB1" ] || fail "the second demo did not make KRSX.LB1 again"

# The header file that earlier demos left (series 1's) is the demo's: it is made again.
series1=$(mktemp -d -p "$root")
cp "$demo/KRSX.LB1" "$series1/"
{ echo 1; for course in 1 2 3 4 5 6 7 8; do echo; done; } | (cd "$series1" && "$build/KRSXLIB") >/dev/null 2>&1
cp "$demo/KRSXLIB.HED" "$root/HED"
cp "$series1/KRSXLIB.HED" "$demo/KRSXLIB.HED"
run_demo
cmp -s "$demo/KRSXLIB.HED" "$root/HED" || fail "the header file of an earlier demo was not made again: $(cat "$root/err")"

for name in KRSXLIB.M05 KRSX.LB0; do
  echo "the user's own" >"$demo/$name"
  before=$(cd "$demo" && ls -l --time-style=+%s.%N)
  if bash "$root/scripts/demo.sh" "$build" </dev/null >"$root/out" 2>"$root/err"; then
    fail "the demo went on over the user's $name"
  fi
  grep -q "$name.*it is kept" "$root/err" || fail "no word of the user's $name: $(cat "$root/err")"
  [ "$(cat "$demo/$name")" = "the user's own" ] || fail "the demo replaced the user's $name"
  [ "$(cd "$demo" && ls -l --time-style=+%s.%N)" = "$before" ] || fail "the demo touched demo/ beside $name"
  rm "$demo/$name"
done
