#!/usr/bin/env bash
# Whole-run figures, each beside the limit of its job measured in the same run: converting ten
# synthetic series with KRSXLIB (beside `cp --remove-destination` of its outputs, the same copies
# synced to the disk, and the minimal C program of the same file work, with and without the
# syncs), a whole AUTO series over their eighty library files with
# KRSXMAK through a pipe (beside the minimal C program of its file work) and in a pseudo-terminal,
# the peak resident memory of each (beside an empty static program and cp), the codec (beside a
# row copy), krsxtool pieces on 8 and 80 libraries, and with FUZZ_BUILDS the fuzz targets. Given
# several build folders (an older build and a newer one), the runs of each figure alternate
# between them, so that their figures stand side by side.
#
# CPU times come from bash's `time` (TIMEFORMAT='%3U %3S', milliseconds) or getrusage
# (terminal_bytes), never from GNU /usr/bin/time, which rounds them to 10 ms; /usr/bin/time -v
# gives the peak resident memory only. Every figure is the median of the runs named beside it.
# Usage: bench/whole_runs.sh [BUILD_DIR...]   (default: build)
#   ROUNDS=N (default 7), FUZZ_BUILDS="build-fuzz build-fuzz-fast", FUZZ_SECONDS=N (default 20)
set -euo pipefail
[ $# -eq 0 ] && set -- build
here=$(cd "$(dirname "$0")" && pwd)
builds=()
for dir in "$@"; do builds+=("$(cd "$dir" && pwd)"); done
generator=${builds[0]}/krsxgen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ROUNDS=${ROUNDS:-7}      # timed runs of each figure and build, alternating
TIMEFORMAT='%3R %3U %3S'

for program in convert_files course_files; do
  "${CC:-cc}" -O2 -o "$work/$program" "$here/minimal/$program.c"
done
"${CC:-cc}" -O2 -static -o "$work/empty" "$here/minimal/empty.c"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "wall cpu" in milliseconds of one command (stdin from $1), by bash's time.
timed() {
  local input=$1; shift
  { time "$@" < "$input" > /dev/null 2> /dev/null; } 2> "$work/time.txt"
  awk '{ printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time.txt"
}
peak_kib() {  # peak resident memory of one command (stdin from $1)
  local input=$1; shift
  /usr/bin/time -v -o "$work/rss.txt" "$@" < "$input" > /dev/null 2> /dev/null || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/rss.txt"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }

# Ten series, their answers, and the library set of all ten made once with the first build.
for n in 0 1 2 3 4 5 6 7 8 9; do
  "$generator" --seed $((n + 100)) "KRSX.LB$n"
  printf '%s\n\n\n\n\n\n\n\n\n' "$n" > "answers$n.txt"
done
printf '80\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n' > auto.txt
mkdir set && cp KRSX.LB? set/
for n in 0 1 2 3 4 5 6 7 8 9; do (cd set && "${builds[0]}/KRSXLIB" < "../answers$n.txt" > /dev/null); done
(cd set && "${builds[0]}/KRSXMAK" < ../auto.txt > /dev/null) && mak_bytes=$(wc -c < set/KRSX.MAK)
rm -f set/KRSX.MAK
mkdir eight && cp set/KRSXLIB.HED set/KRSXLIB.M0[1-8] eight/

# What each series' conversion wrote, its files' names and sizes: worked out before the timed
# loops, so that they time the copies and nothing else.
declare -a copy_args minimal_args output_names
for n in 0 1 2 3 4 5 6 7 8 9; do
  names="../set/KRSXLIB.HED"; sizes="KRSXLIB.HED=$(wc -c < set/KRSXLIB.HED)"; outputs=KRSXLIB.HED
  for m in $(seq $((8 * n + 1)) $((8 * n + 8))); do
    name=$(printf 'KRSXLIB.M%02d' "$m")
    names+=" ../set/$name"; sizes+=" $name=$(wc -c < "set/$name")"; outputs+=" $name"
  done
  copy_args[n]=$names; minimal_args[n]=$sizes; output_names[n]=$outputs
done
convert_ten() {  # the ten conversions as one timed loop in folder $2 with KRSXLIB of build $1
  (cd "$2" && { time for n in 0 1 2 3 4 5 6 7 8 9; do "$1/KRSXLIB" < "../answers$n.txt" > /dev/null; done; } 2>&1)
}
copy_ten() {  # cp of each series' outputs, one process a series
  # shellcheck disable=SC2086
  (cd copies && { time for n in 0 1 2 3 4 5 6 7 8 9; do cp --remove-destination ${copy_args[n]} .; done; } 2>&1)
}
# The same copies made to last as KRSXLIB's outputs do: cp, then coreutils' sync of each file it
# wrote and of the folder (fsync of each), one sync process a series.
synced_copy_ten() {
  # shellcheck disable=SC2086
  (cd copies && { time for n in 0 1 2 3 4 5 6 7 8 9; do cp --remove-destination ${copy_args[n]} . && sync ${output_names[n]} .; done; } 2>&1)
}
minimal_ten() {  # the minimal program of the same file work, one process a series ($1: --sync)
  # shellcheck disable=SC2086
  (cd minimal && { time for n in 0 1 2 3 4 5 6 7 8 9; do "$work/convert_files" ${1:-} "KRSX.LB$n" ${minimal_args[n]}; done; } 2>&1)
}
mkdir copies minimal
for n in 0 1 2 3 4 5 6 7 8 9; do cp "KRSX.LB$n" copies/; cp "KRSX.LB$n" minimal/; done
library_inputs=(set/KRSXLIB.HED set/KRSXLIB.M??)

declare -A lib_wall mak_cpu term_cpu pieces8 pieces80 lib_rss mak_rss term_rss
copy_walls=(); synced_copy_walls=(); minimal_walls=(); synced_minimal_walls=(); minimal_mak=()
for build in "${builds[@]}"; do mkdir -p "run-$(basename "$build")"; cp KRSX.LB? "run-$(basename "$build")/"; done
for round in $(seq "$ROUNDS"); do
  for build in "${builds[@]}"; do
    folder="run-$(basename "$build")"
    lib_wall[$build]+="$(convert_ten "$build" "$folder" | awk '{ printf "%.0f", $1 * 1000 }') "
    (cd set && rm -f KRSX.MAK && timed ../auto.txt "$build/KRSXMAK") > "$work/t"
    mak_cpu[$build]+="$(awk '{ print $2 }' "$work/t") "
    if [ -x "$build/krsxtool" ]; then
      read -r _ cpu < <(timed /dev/null "$build/krsxtool" pieces eight)
      pieces8[$build]+="$cpu "
      read -r _ cpu < <(timed /dev/null "$build/krsxtool" pieces set)
      pieces80[$build]+="$cpu "
    fi
  done
  copy_walls+=("$(copy_ten | awk '{ printf "%.0f", $1 * 1000 }')")
  synced_copy_walls+=("$(synced_copy_ten | awk '{ printf "%.0f", $1 * 1000 }')")
  minimal_walls+=("$(minimal_ten | awk '{ printf "%.0f", $1 * 1000 }')")
  synced_minimal_walls+=("$(minimal_ten --sync | awk '{ printf "%.0f", $1 * 1000 }')")
  read -r _ cpu < <(timed /dev/null "$work/course_files" set/KRSX.MAK "$mak_bytes" "${library_inputs[@]}")
  minimal_mak+=("$cpu")
done
rm -f set/KRSX.MAK
for build in "${builds[@]}"; do
  lib_rss[$build]=$(cd "run-$(basename "$build")" && peak_kib ../answers0.txt "$build/KRSXLIB")
  mak_rss[$build]=$(cd set && rm -f KRSX.MAK && peak_kib ../auto.txt "$build/KRSXMAK")
  if [ -x "$build/terminal_bytes" ]; then
    for run in 1 2 3; do
      rm -f set/KRSX.MAK
      "$build/terminal_bytes" "$build/KRSXMAK" "$work/set" 80 > "$work/term.txt" || true
      term_cpu[$build]+="$(sed -n 's/.*cpu \([0-9.]*\)s.*/\1/p' "$work/term.txt" | awk '{ printf "%.0f", $1 * 1000 }') "
      term_rss[$build]=$(sed -n 's/.*peak \([0-9]*\) KiB.*/\1/p' "$work/term.txt")
    done
  fi
done
rm -f set/KRSX.MAK
empty_rss=$(peak_kib /dev/null "$work/empty")
cp_rss=$(peak_kib /dev/null cp --remove-destination set/KRSXLIB.M01 copies/)
copy=$(printf '%s\n' "${copy_walls[@]}" | median)
synced_copy=$(printf '%s\n' "${synced_copy_walls[@]}" | median)
limit_lib=$(printf '%s\n' "${minimal_walls[@]}" | median)
synced_limit_lib=$(printf '%s\n' "${synced_minimal_walls[@]}" | median)
limit_mak=$(printf '%s\n' "${minimal_mak[@]}" | median)
med() { tr ' ' '\n' <<< "$1" | grep . | median; }
mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }

echo "medians of $ROUNDS alternating rounds (terminal: 3 runs); times in ms"
echo "| figure | build | now | limit in the same run | goal |"
echo "|---|---|---|---|---|"
for build in "${builds[@]}"; do
  b=$(basename "$build")
  w=$(med "${lib_wall[$build]}")
  echo "| KRSXLIB, ten series, wall vs cp --remove-destination ($copy ms) | $b | $(ratio "$w" "$copy")× ($w ms) | $(ratio "$limit_lib" "$copy")× ($limit_lib ms, minimal C, ten processes) | ≤ 1.0× |"
  echo "| the same vs cp and sync of each output and the folder ($synced_copy ms) | $b | $(ratio "$w" "$synced_copy")× ($w ms) | $(ratio "$synced_limit_lib" "$synced_copy")× ($synced_limit_lib ms, minimal C made to last as KRSXLIB's) | ≤ 1.0× |"
  m=$(med "${mak_cpu[$build]}")
  echo "| KRSXMAK, AUTO over 80 libraries, pipe, CPU | $b | $m ms ($(ratio "$m" "$limit_mak")× the limit) | $limit_mak ms (minimal C) | ≤ 1.5× |"
  if [ -n "${term_cpu[$build]:-}" ]; then
    t=$(med "${term_cpu[$build]}")
    echo "| the same in an 80x25 terminal, CPU | $b | $t ms ($(ratio "$t" "$limit_mak")× the limit) | $limit_mak ms (minimal C) | ≤ 2× |"
  fi
  echo "| peak resident memory KRSXLIB / pipe / terminal | $b | $(mib "${lib_rss[$build]}") / $(mib "${mak_rss[$build]}") / $(mib "${term_rss[$build]:-0}") MiB | $(mib "$empty_rss") (empty static), $(mib "$cp_rss") (cp) | ≤ 3.5 MiB each |"
  if [ -n "${pieces80[$build]:-}" ]; then
    p8=$(med "${pieces8[$build]}"); p80=$(med "${pieces80[$build]}")
    echo "| krsxtool pieces, CPU at 8 / 80 libraries | $b | $p8 / $p80 ms ($(ratio "$p80" "$p8")×) | 10× (linear) | linear |"
  fi
done

# The codec beside a row copy of the same bytes, in the same binary and run.
for build in "${builds[@]}"; do
  [ -x "$build/rle_perftest" ] || continue
  "$build/rle_perftest" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_filter='EncodeGridInPlace|DecodeGridWindows|DecodeGridSpan|CopyGrid|Course' \
      --benchmark_format=csv 2> /dev/null |
    awk -F, -v b="$(basename "$build")" '$1 == "name" { for (i = 1; i <= NF; ++i) if ($i == "bytes_per_second") c = i }
      $1 ~ /_median"?$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); v[$1] = $c / 1e9 }
      END { printf "| codec encode / decode (GB/s) | %s | %.2f / %.2f | row copy %.2f | ≥ 2 / ≥ 3 |\n", b,
            v["BM_EncodeGridInPlace"], ("BM_DecodeGridSpan" in v) ? v["BM_DecodeGridSpan"] : v["BM_DecodeGridWindows"], v["BM_CopyGrid"]
            if ("BM_CopyCourse" in v)
              printf "| the same on a series of the generator (map and direction grids) | %s | %.2f / %.2f | row copy %.2f | — |\n", b,
                v["BM_EncodeCourseInPlace"], v["BM_DecodeCourseSpan"], v["BM_CopyCourse"] }'
done

# Fuzzing, when fuzz builds are named (FUZZ_BUILDS="build-fuzz build-fuzz-fast"): each target on
# one core from its corpus for FUZZ_SECONDS, runs a second as libFuzzer counts them.
for fuzz_build in ${FUZZ_BUILDS:-}; do
  fuzz_build=$(cd "$here/.." && cd "$fuzz_build" && pwd)
  for target in series_file library_files; do
    rm -rf "$work/fuzz-new" && mkdir "$work/fuzz-new"
    "$fuzz_build/fuzz/${target}_fuzzer" -seed=1 -max_total_time="${FUZZ_SECONDS:-20}" -timeout=60 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 "$work/fuzz-new" \
      "$here/../fuzz/corpus/$target" > "$work/fuzz.log" 2>&1 || true
    rate=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$work/fuzz.log")
    goal=1000; [ "$target" = library_files ] && goal=250
    echo "| fuzzing $target, one core, runs a second | $(basename "$fuzz_build") | ${rate:-?} | — | ≥ $goal |"
  done
done
