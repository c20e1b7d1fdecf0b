#!/usr/bin/env bash
# Fuzzes each target for a while with the finding build, then replays the corpus and every input
# the finding build kept with the sanitizer build.
# Usage: fuzz/run.sh FAST_BUILD SANITIZER_BUILD [SECONDS_PER_TARGET]
#   FAST_BUILD configured with -DKRSX_FUZZ=ON -DKRSX_FUZZ_FAST=ON, SANITIZER_BUILD with
#   -DKRSX_FUZZ=ON, both with clang++. SECONDS 0 replays the corpus only.
# New inputs go to FAST_BUILD/fuzz-work/<target>/, findings to <build>/fuzz-findings/; the corpus
# in the repository is only read. Ends with status 1 when a target crashed, leaked, hung or ran
# out of memory in either build.
set -euo pipefail
fast=$(cd "$1" && pwd)
sanitized=$(cd "$2" && pwd)
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
targets=(series_file library_files course_plan disk_image)
# A run must end when its script ends; a single input that takes a minute is a finding.
options=(-timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024)
status=0
if [ "$seconds" -gt 0 ]; then
  mkdir -p "$fast/fuzz-findings"
  for target in "${targets[@]}"; do
    work=$fast/fuzz-work/$target
    mkdir -p "$work"
    echo "== $target: finding for ${seconds}s (no sanitizers)"
    "$fast/fuzz/${target}_fuzzer" "${options[@]}" -artifact_prefix="$fast/fuzz-findings/" \
      -max_total_time="$seconds" -print_final_stats=1 "$work" "$here/corpus/$target" \
      >"$fast/fuzz-$target.log" 2>&1 || status=1
    grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' "$fast/fuzz-$target.log" || true
    grep -E 'ERROR|SUMMARY|timeout' "$fast/fuzz-$target.log" | head -n 5 || true
  done
fi
mkdir -p "$sanitized/fuzz-findings"
for target in "${targets[@]}"; do
  inputs=("$here/corpus/$target")
  [ -d "$fast/fuzz-work/$target" ] && inputs+=("$fast/fuzz-work/$target")
  count=$(find "${inputs[@]}" -type f | wc -l)
  echo "== $target: replaying $count inputs under AddressSanitizer and UndefinedBehaviorSanitizer"
  "$sanitized/fuzz/${target}_fuzzer" "${options[@]}" -artifact_prefix="$sanitized/fuzz-findings/" \
    -runs=0 "${inputs[@]}" 2>&1 | tail -n 2 || status=1
done
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a fault; see $fast/fuzz-findings, $sanitized/fuzz-findings and $fast/fuzz-*.log" >&2
fi
exit "$status"
