// Writes the seed inputs of disk_image_fuzzer into a folder: small images of every container
// kind made from scratch by the test image builder, FAT12 and FAT16 volumes with a file in the
// root and one in a folder. Small, so that the fuzzer's mutations stay fast.
// Usage: disk_image_seeds DIR
#include <fstream>
#include <iostream>
#include <string>

#include "testing/disk_images.h"

namespace {

using krsx::test::FatLayout;
using krsx::test::TestFile;

void put(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

FatLayout small_floppy() {
  FatLayout layout;  // 8 tracks of 8 sectors of 512 bytes
  layout.sector_bytes = 512;
  layout.total_sectors = 64;
  layout.root_entries = 16;
  layout.sectors_per_fat = 1;
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: disk_image_seeds DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<TestFile> files{{"KRSX.DAT", std::string(1500, 'd')},
                                    {"SUB/KRSX.LB1", "library"}};
  const std::string floppy = krsx::test::fat_volume(small_floppy(), files);
  put(dir, "raw-fat12", floppy);
  put(dir, "fdi", krsx::test::fdi_image(floppy, 512, 8, 2, 4));
  put(dir, "d88", krsx::test::d88_disk(floppy, 512, 8, "SEED", {2, 1, 4, 3, 6, 5, 8, 7}));
  put(dir, "d88-two-disks",
      krsx::test::d88_disk(floppy, 512, 8, "A") + krsx::test::d88_disk(floppy, 512, 8, "B"));
  // A hard disk of two small FAT12 partitions, and one FAT16 volume alone (FAT16 needs 4,085
  // clusters at least: the smallest is large, and one seed of it is enough).
  const krsx::test::HardDiskGeometry geometry{256, 8, 33, 4};
  FatLayout fat12 = small_floppy();
  fat12.sector_bytes = 256;
  fat12.total_sectors = 128;
  const std::string disk = krsx::test::partitioned_disk(
      geometry, {{1, 2, "MS-DOS", krsx::test::fat_volume(fat12, files)},
                 {3, 3, "DATA", krsx::test::fat_volume(fat12, {{"A.TXT", "a"}})}});
  FatLayout fat16 = krsx::test::fat16_layout(4200, 256);
  fat16.root_entries = 16;
  put(dir, "raw-fat16", krsx::test::fat_volume(fat16, files));
  put(dir, "raw-hard-disk", disk);
  put(dir, "hdi", krsx::test::hdi_image(disk, geometry, 256));
  put(dir, "nhd", krsx::test::nhd_image(disk, geometry));
  put(dir, "thd", krsx::test::thd_image(disk));
  put(dir, "nfd-r0", krsx::test::nfd_r0_image(floppy, 512, 8));
  return 0;
}
