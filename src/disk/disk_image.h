// A disk image as the tools see it: its container, its FAT volumes (numbered from 1 across the
// whole file: a floppy is one volume, each FAT partition of a hard disk one, each disk of a D88 of
// several disks its own), their files, and a new image with one file written.
//
// read() takes the image's bytes and refuses an image whose container or any FAT volume is
// inconsistent, with what and where. Partitions that hold no FAT12 or FAT16 volume are noted.
//
// with_file() never changes the image it was read from: it makes a new image, then reads that
// back from scratch and checks it before giving it out: the file reads back equal to its bytes,
// every other file of every volume reads back unchanged, every FAT copy agrees (read() checks
// that), and every byte outside the sectors written (container headers, D88 sector headers, the
// IPL, the partition table, other partitions) is the same as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "disk/containers.h"
#include "disk/fat_volume.h"

namespace krsx::disk {

struct VolumePlace {
  int number = 0;            // from 1
  std::size_t disk = 0;      // index in the container's disks
  std::uint64_t offset = 0;  // on its disk
  std::string where;         // "partition 1 \"MS-DOS 6.20\"", "disk 2 \"GAME\"", or "" for a floppy
  // "volume 2 (partition 1 "MS-DOS")", or "the volume" when it is the only one
  std::string title;
};

class DiskImage {
 public:
  static Result<DiskImage> read(std::string bytes);

  const std::string& kind() const { return container_.kind; }
  bool writable() const { return container_.writable; }
  const std::vector<VolumePlace>& places() const { return places_; }
  const FatVolume& volume(std::size_t index) const { return volumes_[index]; }
  // What was found besides the volumes: "partition 2 "OS/2": not a FAT12 or FAT16 volume".
  const std::vector<std::string>& notes() const { return notes_; }
  const std::string& bytes() const { return bytes_; }

  // The index of the volume that holds path, the one numbered `chosen` when given; or why not
  // (not there, or in several volumes: the message lists them).
  Result<std::size_t> volume_holding(std::string_view path, std::optional<int> chosen) const;
  // The volume to write path into: the chosen one, the one that holds it, or the only one.
  Result<std::size_t> volume_for_writing(std::string_view path, std::optional<int> chosen) const;

  // The bytes of a new image with data as path on the volume, read back and checked.
  Result<std::string> with_file(std::size_t volume, std::string_view path, std::string_view data,
                                DosTime when) const;

 private:
  Result<void> find_volumes();
  Result<void> add_volume(std::size_t disk, std::uint64_t offset, std::uint64_t length,
                          std::string where);
  Result<std::size_t> chosen_volume(int number) const;
  std::string volume_list(const std::vector<std::size_t>& indexes) const;

  std::string bytes_;
  Container container_;
  std::vector<VolumePlace> places_;
  std::vector<FatVolume> volumes_;
  std::vector<std::string> notes_;
};

}  // namespace krsx::disk
