/*
 * Finds the FAT volumes in a disk image's bytes, picks one by path or number, and builds a new
 * image with one file written. Reading runs container first, then volumes, then titles, and each
 * stage uses what the one before it stored. The places and volumes lists grow together, so one
 * index serves both, and it is the volume's number less one. Writing works on copies of the volume
 * and of the image's bytes, then puts the result through the same reading code and compares it
 * with the unchanged original.
 */
#include "disk/disk_image.h"

#include <algorithm>
#include <utility>

#include "console/sjis.h"
#include "disk/partition_table.h"
#include "disk/short_names.h"

namespace krsx::disk {
namespace {

// An upper limit: callers take the smaller of this and the bytes left on the disk, since a disk
// read must stay within its size.
constexpr std::size_t kBootProbeBytes = 64;

// Geometries tried on a raw hard disk, whose file says none: the one under which every partition
// starts at a FAT boot sector is taken.
constexpr Geometry kRawGeometries[] = {
    {512, 8, 17}, {512, 8, 25},  {512, 8, 32},  {512, 8, 33}, {512, 16, 63},
    {512, 4, 17}, {512, 15, 17}, {512, 16, 17}, {256, 8, 33}, {256, 8, 32},
};

// The leading space belongs to the result, so a caller appends it straight after a number:
// "partition 1" becomes "partition 1 "MS-DOS"", and an unnamed partition gains nothing.
std::string quoted(const std::string& name) { return name.empty() ? "" : " \"" + name + "\""; }

bool same_path(std::string_view a, std::string_view b) { return fold_case(a) == fold_case(b); }

}  // namespace

// The bytes move into the image before the container is read, because its disks hold only offsets
// into them and every later read needs both.
Result<DiskImage> DiskImage::read(std::string bytes) {
  DiskImage image;
  image.bytes_ = std::move(bytes);
  Result<Container> container = read_container(image.bytes_);
  if (!container) return Error{"the image " + container.message()};
  image.container_ = std::move(*container);
  if (Result<void> found = image.find_volumes(); !found) return found.error();
  // Titles wait until every volume is found, since the wording depends on the total: a lone volume
  // is "the volume", while the second of three is "volume 2 (...)".
  for (VolumePlace& place : image.places_) {
    place.title = image.places_.size() == 1
                      ? std::string("the volume")
                      : "volume " + std::to_string(place.number) +
                            (place.where.empty() ? "" : " (" + place.where + ")");
  }
  return image;
}

// Opens the volume from the bytes of its own range and records it. A volume that does not open is
// an error that callers pass on, so one bad volume refuses the whole image.
Result<void> DiskImage::add_volume(std::size_t disk, std::uint64_t offset, std::uint64_t length,
                                   std::string where) {
  Result<FatVolume> volume = FatVolume::open(container_.disks[disk].read(bytes_, offset, length));
  if (!volume)
    return Error{(where.empty() ? std::string() : where + ": ") + "the volume " + volume.message()};
  VolumePlace place;
  // Taken before the push, so the first volume gets 1. The count runs on across disks and does not
  // restart for each.
  place.number = static_cast<int>(places_.size() + 1);
  place.disk = disk;
  place.offset = offset;
  place.where = std::move(where);
  places_.push_back(std::move(place));
  volumes_.push_back(std::move(*volume));
  return {};
}

Result<void> DiskImage::find_volumes() {
  for (std::size_t index = 0; index < container_.disks.size(); ++index) {
    const Disk& disk = container_.disks[index];
    const std::string disk_label = disk.label.empty() ? std::string() : disk.label + ", ";
    // A boot sector at byte 0 makes the whole disk one volume, and no partition table is looked
    // for.
    if (FatVolume::has_boot_sector(
            disk.read(bytes_, 0, std::min<std::uint64_t>(disk.size(), kBootProbeBytes)))) {
      if (Result<void> added = add_volume(index, 0, disk.size(), disk.label); !added) return added;
      continue;
    }
    const std::uint64_t table_at = partition_table_offset(disk.sector_bytes);
    const std::size_t table_bytes = kPartitionEntries * kPartitionEntryBytes;
    // The size is checked before the read, so a disk too small to hold a table counts as having no
    // partitions.
    const std::vector<Partition> partitions =
        disk.size() >= table_at + table_bytes
            ? read_partition_table(disk.read(bytes_, table_at, table_bytes))
            : std::vector<Partition>();
    // Noted rather than refused, because other disks of the same file may still hold volumes. Only
    // when none is found anywhere does the image fail.
    if (partitions.empty()) {
      notes_.push_back((disk.label.empty() ? std::string("the disk") : disk.label) +
                       ": no FAT boot sector at its start and no PC-98 partition table");
      continue;
    }
    std::vector<Geometry> geometries;
    if (disk.heads != 0 && disk.sectors_per_track != 0) {
      geometries.push_back({disk.sector_bytes, disk.heads, disk.sectors_per_track});
    } else {
      geometries.assign(std::begin(kRawGeometries), std::end(kRawGeometries));
    }
    // The start must be tested against the disk's size first: otherwise the subtraction below
    // would wrap round and the read would leave the disk.
    const auto starts_at_boot_sector = [&](const Partition& partition, const Geometry& geometry) {
      const std::uint64_t start = partition_start(partition, geometry);
      return start < disk.size() &&
             FatVolume::has_boot_sector(disk.read(
                 bytes_, start, std::min<std::uint64_t>(disk.size() - start, kBootProbeBytes)));
    };
    // The geometry under which every partition starts at a boot sector, else the first under
    // which one does. A raw disk under which none does holds no table: its bytes were something
    // else.
    const auto fitting = [&](bool every) -> std::optional<Geometry> {
      // Candidates are tried in order and the first that fits wins, so the order of the geometry
      // list decides between several that fit.
      for (const Geometry& candidate : geometries) {
        const auto starts = [&](const Partition& partition) {
          return starts_at_boot_sector(partition, candidate);
        };
        if (every ? std::all_of(partitions.begin(), partitions.end(), starts)
                  : std::any_of(partitions.begin(), partitions.end(), starts))
          return candidate;
      }
      return std::nullopt;
    };
    std::optional<Geometry> found = fitting(true);
    // The looser pass is for disks where some partition is not FAT: it has no FAT boot sector
    // under any geometry, so the strict pass would reject them all.
    if (!found) found = fitting(false);
    // More than one candidate means the geometry was being guessed. When the container states it,
    // the loop goes on instead and judges each partition by itself.
    if (!found && geometries.size() > 1) {
      notes_.push_back((disk.label.empty() ? std::string("the disk") : disk.label) +
                       ": no FAT boot sector at its start, and no partition of a PC-98 partition "
                       "table starts at one");
      continue;
    }
    const Geometry geometry = found.value_or(geometries.front());
    for (const Partition& partition : partitions) {
      const std::string where =
          disk_label + "partition " + std::to_string(partition.number) + quoted(partition.name);
      const std::uint64_t start = partition_start(partition, geometry);
      if (start >= disk.size())
        return Error{"the image is cut short, or its partition table is wrong: " + where +
                     " starts at byte " + std::to_string(start) + " of a disk of " +
                     std::to_string(disk.size()) + " bytes"};
      if (!starts_at_boot_sector(partition, geometry)) {
        notes_.push_back(where + ": not a FAT12 or FAT16 volume");
        continue;
      }
      // Raising the end to at least the start keeps the length from wrapping below zero, and the
      // disk's size caps it. With start 1000 on a disk of 5000 bytes, an end of 6000 gives length
      // 4000 and an end of 900 gives length 0.
      const std::uint64_t end =
          std::min(std::max(partition_end(partition, geometry), start), disk.size());
      if (Result<void> added = add_volume(index, start, end - start, where); !added) return added;
    }
  }
  if (volumes_.empty()) {
    std::string why = notes_.empty() ? std::string() : " (" + notes_.front() + ")";
    return Error{"the image holds no FAT12 or FAT16 volume" + why};
  }
  return {};
}

Result<std::size_t> DiskImage::chosen_volume(int number) const {
  // Numbers count from 1, so 0 and negative numbers are refused here, before the subtraction that
  // turns a number into an index.
  if (number < 1 || static_cast<std::size_t>(number) > volumes_.size())
    return Error{"the image has no volume " + std::to_string(number) + ": " +
                 (volumes_.size() == 1
                      ? std::string("it has one volume, 1")
                      : "its volumes are 1 to " + std::to_string(volumes_.size()))};
  return static_cast<std::size_t>(number - 1);
}

std::string DiskImage::volume_list(const std::vector<std::size_t>& indexes) const {
  std::string list;
  for (std::size_t index : indexes) list += (list.empty() ? "" : ", ") + places_[index].title;
  return list;
}

// With a chosen number only that volume is searched. Without one, exactly one volume must hold the
// path as a file; folders of that name do not count.
Result<std::size_t> DiskImage::volume_holding(std::string_view path,
                                              std::optional<int> chosen) const {
  const std::string shown = sjis_to_utf8(path);
  if (chosen) {
    Result<std::size_t> index = chosen_volume(*chosen);
    if (!index) return index;
    const FileEntry* file = volumes_[*index].find(path);
    if (!file) return Error{shown + " is not on " + places_[*index].title};
    if (file->folder()) return Error{shown + " is a folder"};
    return index;
  }
  std::vector<std::size_t> holders;
  for (std::size_t index = 0; index < volumes_.size(); ++index) {
    const FileEntry* file = volumes_[index].find(path);
    if (file && !file->folder()) holders.push_back(index);
  }
  if (holders.size() == 1) return holders.front();
  if (holders.empty()) {
    // Reached only when no volume has the file, to tell a path that is a folder from one that is
    // missing.
    for (const FatVolume& volume : volumes_)
      if (const FileEntry* file = volume.find(path); file && file->folder())
        return Error{shown + " is a folder"};
    return Error{shown + " is not on the image"};
  }
  return Error{shown + " is on several volumes: " + volume_list(holders) +
               "; choose one by its number"};
}

// Unlike the lookup for reading, the path need not exist yet: a chosen or only volume is returned
// without looking for it. Otherwise a folder of that name counts as holding it too. With three
// volumes, a path on the second alone gives index 1, and a path on none gives an error listing all
// three.
Result<std::size_t> DiskImage::volume_for_writing(std::string_view path,
                                                  std::optional<int> chosen) const {
  if (chosen) return chosen_volume(*chosen);
  if (volumes_.size() == 1) return std::size_t{0};
  std::vector<std::size_t> holders;
  for (std::size_t index = 0; index < volumes_.size(); ++index)
    if (volumes_[index].find(path)) holders.push_back(index);
  if (holders.size() == 1) return holders.front();
  std::vector<std::size_t> all(volumes_.size());
  for (std::size_t index = 0; index < all.size(); ++index) all[index] = index;
  return Error{sjis_to_utf8(path) +
               (holders.empty() ? std::string(" is on none of the image's volumes, ")
                                : " is on several volumes, ") +
               volume_list(holders.empty() ? all : holders) + "; choose one by its number"};
}

Result<std::string> DiskImage::with_file(std::size_t index, std::string_view path,
                                         std::string_view data, DosTime when) const {
  if (!container_.writable)
    return Error{"the image is " + container_.kind + ", which is only read: nothing is written"};
  // A copy, so a failed write leaves this image as it was, and the original stays at hand for the
  // comparison below.
  FatVolume changed = volumes_[index];
  if (Result<void> written = changed.write(path, data, when); !written)
    return Error{places_[index].title + ": " + written.message()};
  const VolumePlace& place = places_[index];
  const Disk& disk = container_.disks[place.disk];
  std::string image = bytes_;
  std::vector<Extent> written_extents;
  const std::uint32_t sector_bytes = changed.sector_bytes();
  for (std::uint32_t sector : changed.changed_sectors()) {
    // Sector numbers count from the volume's start, so the place's offset is added to reach the
    // disk. Sector 5 of 512 bytes is byte 2560 of the volume; on a partition at 69,632 that is
    // disk byte 72,192. The number is widened first so the product is made in 64 bits.
    const std::uint64_t at = std::uint64_t{sector} * sector_bytes;
    disk.write(image, place.offset + at,
               std::string_view(changed.bytes()).substr(at, sector_bytes));
    for (const Extent& extent : disk.file_extents(place.offset + at, sector_bytes))
      written_extents.push_back(extent);
  }

  // Read back from scratch and compare.
  const auto fault = [](const std::string& what) {
    return Error{"the new image did not read back as written (" + what + "): nothing is written"};
  };
  Result<DiskImage> again = read(std::move(image));
  if (!again) return fault(again.message());
  // Equal counts are what let the same index be used on both images from here on.
  if (again->volumes_.size() != volumes_.size()) return fault("its volumes differ");
  Result<std::string> read_back = again->volumes_[index].read(path);
  if (!read_back || *read_back != data) return fault(sjis_to_utf8(path) + " reads back otherwise");
  for (std::size_t v = 0; v < volumes_.size(); ++v) {
    const FatVolume& before = volumes_[v];
    const FatVolume& after = again->volumes_[v];
    std::size_t kept = 0;
    for (const FileEntry& file : before.files()) {
      // The written file was compared above, so it is left out here. The path stored in the new
      // volume is used, and case is folded because the caller may have spelled it differently.
      if (v == index && same_path(file.path, after.find(path)->path)) continue;
      ++kept;
      const FileEntry* now = after.find(file.path);
      if (!now || now->size != file.size || now->attributes != file.attributes ||
          now->time.date != file.time.date || now->time.time != file.time.time)
        return fault(sjis_to_utf8(file.path) + " changed");
      if (!file.folder() && *before.read(file.path) != *after.read(file.path))
        return fault(sjis_to_utf8(file.path) + " reads back otherwise");
    }
    // The written file adds one whether it was new or replaced. Of 10 files, replacing one keeps 9
    // and expects 10; adding one keeps 10 and expects 11.
    if (after.files().size() != kept + (v == index ? 1 : 0)) return fault("files were added");
  }
  // Every byte between the extents written is as it was.
  const std::string& written = again->bytes_;
  // Must come before the byte comparison, which walks both images by the same positions.
  if (written.size() != bytes_.size()) return fault("its size changed");
  std::sort(written_extents.begin(), written_extents.end(),
            [](const Extent& a, const Extent& b) { return a.file_offset < b.file_offset; });
  // An empty extent at the end of the file, so the loop also compares the stretch after the last
  // sector written.
  written_extents.push_back({bytes_.size(), 0});
  std::size_t from = 0;
  // Compares only the gaps. With extents of 512 bytes at 1024 and 1536 in a file of 4096, it
  // checks 0 to 1024, finds no gap between the two, then checks 2048 to 4096.
  for (const Extent& extent : written_extents) {
    const auto to = static_cast<std::size_t>(extent.file_offset);
    if (to > from) {
      const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(from);
      const auto last = bytes_.begin() + static_cast<std::ptrdiff_t>(to);
      const auto differs =
          std::mismatch(first, last, written.begin() + static_cast<std::ptrdiff_t>(from));
      if (differs.first != last)
        return fault("byte " + std::to_string(differs.first - bytes_.begin()) +
                     " outside the sectors written changed");
    }
    // Taking the larger keeps the position from moving back if extents overlap.
    from = std::max(from, static_cast<std::size_t>(extent.file_offset + extent.length));
  }
  // Hands out the very bytes that were checked; the explicit move avoids copying the image, as a
  // member is not moved from by itself.
  return std::move(again->bytes_);
}

}  // namespace krsx::disk
