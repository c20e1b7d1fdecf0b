#!/usr/bin/env bash
# Formats every tracked C++ and JavaScript source file in the style of .clang-format; with
# --check, changes nothing and fails naming each file that is not in that style.
# The style is that of Debian's clang-format 14: another version may place a few lines
# otherwise, so clang-format-14 is taken where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format) || {
  echo "format.sh needs clang-format (Debian: clang-format)" >&2
  exit 1
}
# The CP932 table is generated data, not code.
mapfile -t files < <(git ls-files '*.cc' '*.h' '*.js' '*.mjs' | grep -v -x 'src/console/cp932_table.inc')
if [ "${1:-}" = "--check" ]; then
  # One process for all files; each line it reports begins with the file's name.
  bad=$("$format" --dry-run "${files[@]}" 2>&1 | grep -o -E '^[^:]+:[0-9]+:[0-9]+: warning' |
    cut -d: -f1 | sort -u) || true
  if [ -n "$bad" ]; then
    printf 'not formatted: %s\n' $bad >&2
    echo "scripts/format.sh formats them in the style of .clang-format" >&2
    exit 1
  fi
  exit 0
fi
"$format" -i "${files[@]}"
