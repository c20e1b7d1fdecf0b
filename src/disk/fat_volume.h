// A FAT12 or FAT16 volume held in memory: its boot sector read, the whole volume checked, its
// files listed and read, and a file replaced or created. The logical sector size is the volume's
// own (the boot sector's bytes per sector: 1,024 on a 2HD floppy), whatever its container says.
//
// open() refuses a volume that is already inconsistent, with what and where: a boot sector whose
// numbers cannot be a FAT volume or that reaches past the bytes given, FAT copies that differ, a
// cluster chain that loops, runs into another file's chain, into a free or bad cluster or out of
// the volume, or is too short for its file's size. Clusters that no entry owns are left alone.
//
// write() changes the file's directory entry (when replacing, its name bytes and attributes are
// kept; its time, first cluster and size are set), its cluster chain and every FAT copy, and
// nothing else; a folder that has no free entry grows by one cluster (the root cannot). It makes
// no long-name entries. A full volume, a read-only file or a folder in the way is refused before
// anything changes. The sectors it changed are noted, so that a caller can check that no other
// byte of the volume moved.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace krsx::disk {

inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kFolder = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;

// A time as a directory entry stores it (DOS date and time words).
struct DosTime {
  std::uint16_t date = (1 << 5) | 1;  // 1980-01-01
  std::uint16_t time = 0;
};
DosTime dos_time(int year, int month, int day, int hour, int minute, int second);

struct FileEntry {
  std::string path;  // Shift-JIS, folders joined with '/': "SUB/KRSX.DAT"
  std::uint32_t size = 0;
  DosTime time;
  std::uint8_t attributes = 0;
  bool folder() const { return (attributes & kFolder) != 0; }
};

class FatVolume {
 public:
  static Result<FatVolume> open(std::string bytes);
  // Whether the first bytes of a volume hold a boot sector whose numbers make a FAT12 or FAT16
  // volume (its size is not checked against anything).
  static bool has_boot_sector(std::string_view first_bytes);

  int fat_bits() const { return fat_bits_; }  // 12 or 16
  std::uint32_t sector_bytes() const { return sector_bytes_; }
  std::uint64_t size_bytes() const;
  std::uint64_t free_bytes() const;

  // Every file and folder, folders before what they hold, in directory order.
  const std::vector<FileEntry>& files() const { return files_; }
  // The entry with that path (Shift-JIS, '/' or '\' between folders; ASCII letters in any case),
  // or nothing.
  const FileEntry* find(std::string_view path) const;
  Result<std::string> read(std::string_view path) const;
  Result<void> write(std::string_view path, std::string_view data, DosTime when);

  const std::string& bytes() const { return bytes_; }
  // The logical sectors write() changed, by number from the volume's start.
  const std::set<std::uint32_t>& changed_sectors() const { return changed_; }

 private:
  explicit FatVolume(std::string bytes) : bytes_(std::move(bytes)) {}

  Result<void> read_boot_sector(bool whole);
  Result<void> check_fat_copies() const;
  Result<void> walk();
  std::uint32_t fat_entry(std::uint32_t cluster) const;
  void set_fat_entry(std::uint32_t cluster, std::uint32_t value);
  bool is_end(std::uint32_t value) const;
  std::uint64_t cluster_offset(std::uint32_t cluster) const;
  std::vector<std::uint32_t> chain(std::uint32_t first) const;
  std::vector<std::uint64_t> folder_slots(std::uint32_t first_cluster) const;
  std::vector<std::uint32_t> free_clusters(std::size_t wanted) const;
  std::size_t free_cluster_count() const;
  void touch(std::uint64_t offset, std::uint64_t length);
  void write_bytes(std::uint64_t offset, std::string_view data);

  std::string bytes_;
  std::uint32_t sector_bytes_ = 0;
  std::uint32_t sectors_per_cluster_ = 0;
  std::uint32_t reserved_sectors_ = 0;
  std::uint32_t fat_count_ = 0;
  std::uint32_t root_entries_ = 0;
  std::uint32_t total_sectors_ = 0;
  std::uint32_t sectors_per_fat_ = 0;
  std::uint32_t cluster_count_ = 0;
  std::uint64_t fat_offset_ = 0;
  std::uint64_t root_offset_ = 0;
  std::uint64_t data_offset_ = 0;
  int fat_bits_ = 12;
  std::vector<FileEntry> files_;
  std::vector<std::uint64_t> entry_offsets_;    // of each of files_
  std::vector<std::uint32_t> folder_clusters_;  // first cluster of each of files_ (0: root)
  std::set<std::uint32_t> changed_;
};

}  // namespace krsx::disk
