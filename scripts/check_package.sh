#!/usr/bin/env bash
# The Debian package of the build made in a scratch folder, as `make package` makes it, then
# checked by lintian (no error, and no warning but those listed below) and by its contents:
# compressed manual pages, the copyright file and changelog, the documentation as a tree.
# Run by ctest as DebianPackage; status 77 (skipped) where cpack's DEB tools or lintian are missing.
#   scripts/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack lintian dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_package: $tool is not installed (Debian: lintian, dpkg-dev); skipped"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

# A staged install is not recorded for the uninstall: the record of the user's own install stays.
record="$build/installed_files.txt"
before=$(cat "$record" 2>/dev/null || echo none)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
[ "$(cat "$record" 2>/dev/null || echo none)" = "$before" ] || fail "cpack changed $record"
deb=$(ls "$scratch"/out/krsx_*.deb)

lintian --no-cfg --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors"; fi
accepted=$(grep -v -e '^#' -e '^$' "$(dirname "$0")/lintian-accepted.txt" || true)
warnings=$(grep '^W: ' "$scratch/lintian.log" || true)
if [ -n "$accepted" ] && [ -n "$warnings" ]; then
  warnings=$(printf '%s\n' "$warnings" | grep -v -E -f <(printf '%s\n' "$accepted") || true)
fi
if [ -n "$warnings" ]; then
  fail "lintian warns, and scripts/lintian-accepted.txt accepts none of these: $warnings"
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
for file in /usr/bin/KRSXLIB /usr/bin/KRSXMAK /usr/bin/krsxtool \
            /usr/share/man/man1/KRSXLIB.1.gz /usr/share/man/man1/KRSXMAK.1.gz /usr/share/man/man1/krsxtool.1.gz \
            /usr/share/doc/krsx/copyright /usr/share/doc/krsx/changelog.gz /usr/share/doc/krsx/README.md \
            /usr/share/doc/krsx/docs/plans.md /usr/share/doc/krsx/docs/krsxtool.md /usr/share/doc/krsx/fuzz/README.md; do
  grep -qx "$file" "$scratch/files" || fail "the package lacks $file"
done
if grep -q '^/usr/share/doc/krsx/docs/man/' "$scratch/files"; then fail "the manual pages' sources are in the docs"; fi
section=$(dpkg-deb -f "$deb" Section)
[ "$section" = utils ] || fail "section $section"
