// Disk images made from scratch for the tests, the fuzz seeds and the benchmarks: FAT12 and FAT16
// volumes with the files asked for, a hard disk with a PC-98 partition table, and the containers
// around them (FDI, D88 of one disk or several, HDI, NHD, THD, NFD r0). The builder is written
// from the formats' layouts alone and shares no code with src/disk/, so that a fault of the
// reader is not mirrored here. Names are written as given (Shift-JIS bytes, no case folding).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace krsx::test {

struct FatLayout {
  std::uint32_t sector_bytes = 1024;
  std::uint32_t sectors_per_cluster = 1;
  std::uint32_t reserved_sectors = 1;
  std::uint32_t fats = 2;
  std::uint32_t root_entries = 192;
  std::uint32_t total_sectors = 1232;
  std::uint32_t sectors_per_fat = 2;
  std::uint8_t media = 0xFE;
  std::uint32_t sectors_per_track = 8;
  std::uint32_t heads = 2;
};

// The 2HD floppy's volume (1,024-byte sectors, 1,232 of them) and a FAT16 one of a hard disk.
FatLayout floppy_2hd_layout();
FatLayout fat16_layout(std::uint32_t total_sectors, std::uint32_t sector_bytes);

struct TestFile {
  TestFile(std::string path_, std::string bytes_, std::uint8_t attributes_ = 0x20)
      : path(std::move(path_)), bytes(std::move(bytes_)), attributes(attributes_) {}
  // These 32 bytes as an entry of the folder (the root for ""), and nothing else.
  static TestFile entry(std::string folder, std::string bytes32) {
    TestFile file(std::move(folder), "");
    file.raw_entry = std::move(bytes32);
    return file;
  }

  std::string path;  // "KRSX.DAT", "SUB/KRSX.DAT": folders are made as needed
  std::string bytes;
  std::uint8_t attributes = 0x20;
  // When not empty: written as an entry of the path's folder, before the files that follow.
  std::string raw_entry;
};

// A formatted volume holding the files, in the order given, their clusters one after another.
std::string fat_volume(const FatLayout& layout, const std::vector<TestFile>& files);

// The byte offset of a file's first data byte in a volume made by fat_volume (from its entry).
std::uint64_t file_data_offset(const std::string& volume, const FatLayout& layout,
                               const std::string& root_name11);

struct HardDiskGeometry {
  std::uint32_t sector_bytes = 512;
  std::uint32_t heads = 8;
  std::uint32_t sectors_per_track = 17;
  std::uint32_t cylinders = 0;
  std::uint64_t bytes() const {
    return std::uint64_t{sector_bytes} * heads * sectors_per_track * cylinders;
  }
  std::uint64_t cylinder_bytes() const {
    return std::uint64_t{sector_bytes} * heads * sectors_per_track;
  }
};

struct TestPartition {
  std::uint32_t start_cylinder = 1;
  std::uint32_t end_cylinder = 1;  // the last cylinder, inclusive
  std::string name = "MS-DOS 6.20";
  std::string volume;  // written at the partition's start
};

// A raw hard disk: an IPL in sector 0, the PC-98 partition table after it, the volumes.
std::string partitioned_disk(const HardDiskGeometry& geometry,
                             const std::vector<TestPartition>& partitions);

// Containers around raw disk bytes.
std::string fdi_image(const std::string& raw, std::uint32_t sector_bytes,
                      std::uint32_t sectors_per_track, std::uint32_t heads,
                      std::uint32_t cylinders);
std::string hdi_image(const std::string& raw, const HardDiskGeometry& geometry,
                      std::uint32_t header_sector_bytes);
std::string nhd_image(const std::string& raw, const HardDiskGeometry& geometry);
std::string thd_image(const std::string& raw);  // 8 heads, 33 sectors of 256 bytes

// One disk of a D88 file from a floppy's raw bytes: each track's sectors in the order given by
// sector_order (sector numbers from 1), each with its 16-byte header; `touch` may change a
// sector's header (16 bytes) before it is written, for the damage tests.
using SectorHeaderTouch = std::function<void(std::string& header, int track, int record)>;
std::string d88_disk(const std::string& raw, std::uint32_t sector_bytes,
                     std::uint32_t sectors_per_track, const std::string& name,
                     const std::vector<int>& sector_order = {},
                     const SectorHeaderTouch& touch = {});
// NFD r0 from a floppy's raw bytes (2 heads).
std::string nfd_r0_image(const std::string& raw, std::uint32_t sector_bytes,
                         std::uint32_t sectors_per_track);
// NFD r1: each track's header (its sector count, no special reads) and sector IDs, then the data.
std::string nfd_r1_image(const std::string& raw, std::uint32_t sector_bytes,
                         std::uint32_t sectors_per_track);

// A directory entry's 32 bytes: an 11-byte name, attributes, first cluster and size.
std::string directory_entry(const std::string& name11, std::uint8_t attributes,
                            std::uint16_t first_cluster, std::uint32_t size);

}  // namespace krsx::test
