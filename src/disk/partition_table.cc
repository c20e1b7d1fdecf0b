/*
 * Decodes the entries of a partition table and turns their cylinder, head and sector numbers into
 * byte offsets. A caller finds the table's place first, passes its bytes to the reader, then gives
 * each partition with the disk's geometry to the start and end functions.
 */
#include "disk/partition_table.h"

#include <algorithm>

#include "disk/little_endian.h"

namespace krsx::disk {

namespace {
constexpr std::uint64_t kIplBytes = 512;
constexpr std::size_t kNameBytes = 16;
}  // namespace

std::uint64_t partition_table_offset(std::uint32_t sector_bytes) {
  return std::max<std::uint64_t>(kIplBytes, sector_bytes);
}

std::vector<Partition> read_partition_table(std::string_view table) {
  std::vector<Partition> found;
  for (std::size_t index = 0; index < kPartitionEntries; ++index) {
    const std::size_t at = index * kPartitionEntryBytes;
    // A table cut short ends the reading after its last whole entry.
    if (at + kPartitionEntryBytes > table.size()) break;
    const std::string_view entry = table.substr(at, kPartitionEntryBytes);
    // Both bytes zero mean an unused entry. Later entries may still be in use, so the loop goes
    // on, and each partition's number stays its place in the table.
    if (byte_at(entry, 0) == 0 && byte_at(entry, 1) == 0) continue;
    Partition partition;
    partition.number = static_cast<int>(index + 1);
    partition.mid = byte_at(entry, 0);
    partition.sid = byte_at(entry, 1);
    partition.start_sector = byte_at(entry, 8);
    partition.start_head = byte_at(entry, 9);
    partition.start_cylinder = le16(entry, 10);
    partition.end_cylinder = le16(entry, 14);
    std::string name(entry.substr(16, kNameBytes));
    // The length 2 keeps the NUL in the set. A name of blanks alone gives npos, and npos + 1 is 0,
    // so all of it is erased.
    name.erase(name.find_last_not_of(std::string_view(" \0", 2)) + 1);
    partition.name = name;
    found.push_back(partition);
  }
  return found;
}

std::uint64_t partition_start(const Partition& partition, const Geometry& geometry) {
  // With 8 heads and 17 sectors of 512 bytes, cylinder 1, head 0, sector 0 is sector 136, byte
  // 69,632. The first factor is widened so that the products are made in 64 bits.
  return ((std::uint64_t{partition.start_cylinder} * geometry.heads + partition.start_head) *
              geometry.sectors_per_track +
          partition.start_sector) *
         geometry.sector_bytes;
}

std::uint64_t partition_end(const Partition& partition, const Geometry& geometry) {
  return (std::uint64_t{partition.end_cylinder} + 1) * geometry.heads * geometry.sectors_per_track *
         geometry.sector_bytes;
}

}  // namespace krsx::disk
