// The PC-98 partition table of a hard disk (not the IBM PC's): 16 entries of 32 bytes in the
// sector after the IPL (byte 512 of the disk, or the second sector where sectors are larger),
// each with its start and end as cylinder, head and sector, sectors counted from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krsx::disk {

inline constexpr std::size_t kPartitionEntries = 16;
inline constexpr std::size_t kPartitionEntryBytes = 32;

struct Partition {
  int number = 0;  // 1 to 16, its place in the table
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;
  std::uint32_t start_cylinder = 0, start_head = 0, start_sector = 0;
  std::uint32_t end_cylinder = 0;
  std::string name;  // as stored, blanks at the end removed
};

// Where the table lies on a disk of the given sector size.
std::uint64_t partition_table_offset(std::uint32_t sector_bytes);

// The entries in use of a table's 512 bytes.
std::vector<Partition> read_partition_table(std::string_view table);

struct Geometry {
  std::uint32_t sector_bytes = 512;
  std::uint32_t heads = 0;
  std::uint32_t sectors_per_track = 0;
};

// A partition's first byte and its end (the end of its last cylinder) on the disk.
std::uint64_t partition_start(const Partition& partition, const Geometry& geometry);
std::uint64_t partition_end(const Partition& partition, const Geometry& geometry);

}  // namespace krsx::disk
