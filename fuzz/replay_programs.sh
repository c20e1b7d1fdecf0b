#!/usr/bin/env bash
# Runs the built programs of two builds on every input of the fuzz corpus of both programs (and
# any further folders of inputs given), through a pipe as a script would, and compares what each
# left: every file of the folder, the transcript, standard error and the exit status. A change
# that must leave the programs' output as it was shows here as a difference.
# Usage: fuzz/replay_programs.sh OLD_BUILD NEW_BUILD [TARGET=INPUT_FOLDER...]
#   (the unpacking programs are taken from NEW_BUILD; TARGET is series_file or library_files)
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sets=("series_file=$here/corpus/series_file" "library_files=$here/corpus/library_files" "$@")
inputs=0; differ=0
for set in "${sets[@]}"; do
  target=${set%%=*}; folder=${set#*=}
  case $target in
    series_file) program=KRSXLIB; seeded=() ;;
    library_files) program=KRSXMAK ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  for input in "$folder"/*; do
    [ -f "$input" ] || continue
    rm -rf "$work/unpacked" && mkdir "$work/unpacked"
    "$new/${target}_unpack" "$input" "$work/unpacked"
    [ "$program" = KRSXMAK ] && seeded=(--seed "$(cat "$work/unpacked/seed.txt")")
    for side in old new; do
      build=$old; [ "$side" = new ] && build=$new
      rm -rf "$work/$side" && mkdir "$work/$side" && cp -p "$work/unpacked"/* "$work/$side/"
      rm -f "$work/$side/answers.txt" "$work/$side/seed.txt"
      status=0
      (cd "$work/$side" && timeout 60 "$build/$program" "${seeded[@]}" < "$work/unpacked/answers.txt" \
         > "$work/$side.transcript" 2> "$work/$side.stderr") || status=$?
      echo "$status" > "$work/$side.status"
    done
    inputs=$((inputs + 1))
    if ! diff -r "$work/old" "$work/new" > /dev/null || ! cmp -s "$work/old.transcript" "$work/new.transcript" ||
       ! cmp -s "$work/old.stderr" "$work/new.stderr" || ! cmp -s "$work/old.status" "$work/new.status"; then
      differ=$((differ + 1))
      echo "differs: $target $(basename "$input")"
    fi
  done
done
echo "$inputs inputs replayed through both builds, $differ differ"
[ "$differ" -eq 0 ]
