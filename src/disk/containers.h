// The containers of PC-98 disk images: how a disk's bytes lie in an image file. A disk is a run
// of bytes (its sectors in order: cylinder, head, sector number) kept as extents of the file; for
// the plain containers one extent after a header, for D88 and NFD one extent a sector, each after
// its sector header. So a disk's bytes are read and written back through the same map, and every
// byte of the file outside a sector's data (headers, sector headers) is never touched.
//
// Kinds: raw floppies, recognised by size whatever their name (2HD 1,261,568 bytes; 1.44 MB,
// 1.2 MB, 2DD of 8 and 9 sectors, 26 sectors of 256 bytes); FDI and HDI (the same Anex86 header:
// a header that does not hold together on a file of a floppy's size is a renamed raw image);
// D88 (D98, 88D, 98D alike), several disks one after another in one file; NHD; THD; NFD r0 and r1
// (read only); and any other file as a raw hard disk. A container that contradicts itself (cut
// short, a D88 size field that is wrong, a deleted or failed D88 sector, an odd sector size, a
// sector number twice on a track) is refused with what and where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace krsx::disk {

struct Extent {
  std::uint64_t file_offset = 0;
  std::uint64_t length = 0;
};

class Disk {
 public:
  std::string label;                 // "disk 2 \"NAME\"" in a D88 of several disks, else ""
  std::uint32_t sector_bytes = 512;  // the container's sector size
  std::uint32_t heads = 0;           // 0 when the container does not say
  std::uint32_t sectors_per_track = 0;
  bool floppy = true;

  void add(std::uint64_t file_offset, std::uint64_t length);
  std::uint64_t size() const { return size_; }
  // The disk's bytes [at, at + length), which lie within size().
  std::string read(std::string_view file, std::uint64_t at, std::uint64_t length) const;
  // Writes the disk's bytes [at, at + bytes.size()) into a copy of the file.
  void write(std::string& file, std::uint64_t at, std::string_view bytes) const;
  // The extents of the file that hold the disk's bytes [at, at + length).
  std::vector<Extent> file_extents(std::uint64_t at, std::uint64_t length) const;

 private:
  std::vector<Extent> extents_;
  std::vector<std::uint64_t> starts_;  // where each extent begins on the disk
  std::uint64_t size_ = 0;
};

struct Container {
  std::string kind;      // "raw 2HD floppy", "FDI", "D88", "HDI", "NHD", "THD", "NFD r0", ...
  bool writable = true;  // NFD images are read only
  std::vector<Disk> disks;
};

// The container of an image file's bytes, or why it cannot be read.
Result<Container> read_container(std::string_view file);

}  // namespace krsx::disk
