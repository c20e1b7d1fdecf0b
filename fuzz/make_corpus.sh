#!/usr/bin/env bash
# Seeds fuzz/corpus/ from our own generator and the library maker: sound and damaged series files
# for series_file_fuzzer, library file sets made by KRSXLIB for library_files_fuzzer, and small
# disk images of every kind made by the test image builder for disk_image_fuzzer.
# Usage: fuzz/make_corpus.sh BUILD_DIR   (a build with krsxgen, KRSXLIB and disk_image_seeds)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
series_dir=$here/corpus/series_file
library_dir=$here/corpus/library_files
mkdir -p "$series_dir" "$library_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# control bytes + series file
seed_series() {
  local name=$1 control=$2; shift 2
  "$build/krsxgen" "$@" "$work/series" >/dev/null
  { printf "$control"; cat "$work/series"; } >"$series_dir/$name"
}
seed_series sound '\000\000' --seed 1
seed_series sound-skips '\005\013' --seed 2
seed_series map-error '\000\000' --seed 3 --damage map-error=md2:300
seed_series map-error-quit '\010\000' --seed 4 --damage map-error=md1:50
seed_series literal-across '\000\000' --seed 5 --damage literal-across
seed_series overshoot '\000\000' --seed 6 --damage overshoot=md3:30
seed_series exact27 '\000\000' --seed 7 --damage exact27=vd2:10
seed_series truncated-row '\000\000' --seed 8 --damage truncate=md2:100
seed_series truncated-bytes '\000\000' --seed 9 --damage truncate=3000
seed_series missing-map '\000\000' --seed 10 --damage missing=md1
seed_series shuffled '\000\000' --seed 11 --damage shuffle=3
seed_series marker-inside '\000\000' --seed 12 --damage marker=md1:120 --damage trailing=vd1:40
seed_series wrong-length '\000\000' --seed 13 --damage wrong-length=md4

# control bytes + header file + library files, joined by the separator line
separator='@@KRSX@@'
seed_libraries() {
  local name=$1 control=$2 libraries=$3; shift 3
  local dir=$work/libraries
  rm -rf "$dir" && mkdir "$dir"
  "$build/krsxgen" "$@" "$dir/KRSX.LB0" >/dev/null
  (cd "$dir" && printf '0\n\n\n\n\n\n\n\n\n' | "$build/KRSXLIB" >/dev/null 2>&1 || true)
  {
    printf "$control"
    cat "$dir/KRSXLIB.HED"
    for n in $(seq 1 "$libraries"); do
      printf '%s\n' "$separator"
      cat "$dir/KRSXLIB.M0$n"
    done
  } >"$library_dir/$name"
}
seed_libraries eight-manual '\000\000\000\000' 8 --seed 1
seed_libraries eight-auto '\000\004\000\000' 8 --seed 2
seed_libraries three-auto-missing '\001\007\001\002' 3 --seed 3
seed_libraries four-manual-jumps '\000\001\007\011' 4 --seed 4
seed_libraries two-quit '\001\200\012\014' 2 --seed 5

# Disk images of every container kind, FAT12 and FAT16.
mkdir -p "$here/corpus/disk_image"
"$build/disk_image_seeds" "$here/corpus/disk_image"
