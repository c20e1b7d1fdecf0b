#!/usr/bin/env bash
# Replays the corpus of each fuzz target, then fuzzes each target for a while.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]   (BUILD_DIR configured with -DKRSX_FUZZ=ON)
# New inputs go to BUILD_DIR/fuzz-work/<target>/, findings to BUILD_DIR/fuzz-findings/; the
# corpus in the repository is only read. Ends with status 1 when a target crashed, leaked,
# hung or ran out of memory.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
findings=$build/fuzz-findings
mkdir -p "$findings"
# A run must end when its script ends; a single input that takes a minute is a finding. The
# sanitizers make a run some ten times slower than the program itself.
options=(-timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$findings/")
status=0
for target in series_file library_files course_plan; do
  fuzzer=$build/fuzz/${target}_fuzzer
  echo "== $target: replaying $(ls "$here/corpus/$target" | wc -l) corpus inputs"
  "$fuzzer" "${options[@]}" -runs=0 "$here/corpus/$target" 2>&1 | tail -n 2 || status=1
  [ "$seconds" -gt 0 ] || continue
  work=$build/fuzz-work/$target
  mkdir -p "$work"
  echo "== $target: fuzzing for ${seconds}s"
  "$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$work" "$here/corpus/$target" >"$build/fuzz-$target.log" 2>&1 || status=1
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' "$build/fuzz-$target.log" || true
  grep -E 'ERROR|SUMMARY|timeout' "$build/fuzz-$target.log" | head -n 5 || true
done
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a fault; see $findings and $build/fuzz-*.log" >&2
fi
exit "$status"
