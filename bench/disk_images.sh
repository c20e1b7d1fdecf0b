#!/usr/bin/env bash
# krsxtool disk get and put beside mcopy doing the same, on a 2HD floppy image and on a 40 MB HDI,
# in one run: the images are made here with mtools and mkfs.fat (the HDI is a 40 MB FAT16 volume
# behind a 4,096-byte HDI header), the series by krsxgen. Each figure is the median wall time of
# ROUNDS runs (default 9), krsxtool and mcopy alternating.
# Usage: bench/disk_images.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/krsxgen" --seed 1 KRSX.LB0 >/dev/null
"$build/krsxgen" --seed 2 KRSX.MAK >/dev/null

truncate -s 1261568 floppy.hdm
mformat -i floppy.hdm -T 1232 -h 2 -s 8 -S 3 -M 1024 -r 6 -c 1 -m 0xfe -v GAME ::
mcopy -i floppy.hdm KRSX.LB0 ::KRSX.DAT

mkfs.fat -C -F 16 -S 512 -s 4 volume.img 40960 >/dev/null
mcopy -i volume.img KRSX.LB0 ::KRSX.DAT
for i in $(seq 1 40); do head -c 300000 /dev/urandom >filler && mcopy -i volume.img filler "::FILE$i.BIN"; done
# The HDI header: eight little-endian 32-bit fields (dummy, type, header size, data size, sector
# size, sectors, surfaces, cylinders), 4,096 bytes in all.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
size=$(stat -c %s volume.img)
{ le32 0; le32 0; le32 4096; le32 "$size"; le32 512; le32 32; le32 8; le32 $((size / 512 / 32 / 8)); head -c 4064 /dev/zero; cat volume.img; } >disk.hdi

# The median of ROUNDS wall times of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in $(seq 1 "$rounds"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p" | awk '{printf "%.1f", $1 / 1000}'
}
mcopy_put() { cp "$1" "$2" && mcopy -o -i "$2$3" KRSX.MAK ::KRSX.DAT; }

printf '| image | krsxtool disk get | mcopy out | krsxtool disk put -o | cp and mcopy in |\n|---|---|---|---|---|\n'
for image in floppy.hdm disk.hdi; do
  offset=""
  [ "$image" = disk.hdi ] && offset="@@4096"
  get=$(median_ms "$build/krsxtool" disk get "$image" KRSX.DAT -o out.dat)
  mget=$(median_ms mcopy -n -i "$image$offset" ::KRSX.DAT out2.dat)
  put=$(median_ms "$build/krsxtool" disk put "$image" KRSX.MAK --as KRSX.DAT -o "new-$image")
  mput=$(median_ms mcopy_put "$image" "copy-$image" "$offset")
  cmp out.dat KRSX.LB0 && cmp out2.dat KRSX.LB0
  printf '| %s (%s bytes) | %s ms | %s ms | %s ms | %s ms |\n' "$image" "$(stat -c %s "$image")" "$get" "$mget" "$put" "$mput"
done
