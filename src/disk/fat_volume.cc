/*
 * Reads and changes a FAT12 or FAT16 volume held whole in memory. Opening has a fixed order: the
 * boot sector yields the offsets, the FAT copies are compared, then a walk through the folders
 * checks cluster chains and fills three parallel lists of entries, slots and first clusters.
 * Lookups and reads rely on those lists. A write settles its refusals before altering anything,
 * then updates the FAT copies, data and directory entry in the same buffer, notes the sectors
 * touched in changed_, and walks again.
 */
#include "disk/fat_volume.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/sjis.h"
#include "disk/little_endian.h"
#include "disk/short_names.h"

namespace krsx::disk {
namespace {

constexpr std::size_t kEntryBytes = 32;
// The last boot field read is the four-byte sector count at 32, so 36 bytes are enough to judge a
// boot sector.
constexpr std::size_t kBootFieldsEnd = 36;
// The cluster count alone decides the FAT type: 4,084 clusters are FAT12 and 4,085 are FAT16.
// These limits also keep the highest cluster number, count + 1, below the values that end a chain.
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;
// Clusters are numbered from 2, so valid numbers run from 2 to cluster_count_ + 1 and tables
// indexed by cluster need two places more.
constexpr std::uint32_t kFirstCluster = 2;
constexpr std::uint8_t kLongName = 0x0F;
constexpr std::uint8_t kEndOfFolder = 0x00;
constexpr std::uint8_t kDeleted = 0xE5;
// Fields of a directory entry.
constexpr std::size_t kAttributes = 11;
constexpr std::size_t kTime = 22;
constexpr std::size_t kDate = 24;
constexpr std::size_t kClusterField = 26;
constexpr std::size_t kSizeField = 28;

std::string counted(std::uint64_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// value & (value - 1) clears the lowest set bit: 512 & 511 is 0, while 768 & 767 leaves 512. Zero
// is excluded explicitly, as it would pass that test and later be used as a divisor.
bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string shown(std::string_view sjis_path) {
  return sjis_path.empty() ? std::string("the root folder") : sjis_to_utf8(sjis_path);
}

// Splits at either separator and drops empty parts, so leading, trailing and doubled separators do
// not matter: "/DATA//X" gives DATA and X. A path of separators alone gives an empty list, which
// write() refuses.
std::vector<std::string> path_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

// Packs a date and time into two 16-bit fields. The year is clamped because it has seven bits
// counted from 1980; the other parts are not, so callers must pass them in range. Seconds are
// halved, so an odd one is rounded down: 05:06:09 is stored as 5 << 11 | 6 << 5 | 4 = 10436, the
// same as 05:06:08.
DosTime dos_time(int year, int month, int day, int hour, int minute, int second) {
  year = std::clamp(year, 1980, 2107);
  DosTime when;
  when.date = static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
  when.time = static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
  return when;
}

// The order matters: the copies can be located only once the boot fields are read, and walk()
// follows FAT 1 alone, so it runs after the copies are known to agree.
Result<FatVolume> FatVolume::open(std::string bytes) {
  FatVolume volume(std::move(bytes));
  if (Result<void> boot = volume.read_boot_sector(true); !boot) return boot.error();
  if (Result<void> copies = volume.check_fat_copies(); !copies) return copies.error();
  if (Result<void> walked = volume.walk(); !walked) return walked.error();
  return volume;
}

// Probes for a volume from its first bytes, without needing the rest: passing false skips the
// comparison with the bytes present. Input shorter than 36 bytes is turned down by the same size
// check that open() uses.
bool FatVolume::has_boot_sector(std::string_view first_bytes) {
  FatVolume volume{std::string(first_bytes.substr(0, kBootFieldsEnd))};
  return volume.read_boot_sector(false).ok();
}

// Reads the boot fields and derives the layout. Each check protects the arithmetic after it, so
// their order must stay. With whole false it stops before the offsets are set, which leaves a
// volume fit for probing but not for reading files.
Result<void> FatVolume::read_boot_sector(bool whole) {
  if (bytes_.size() < kBootFieldsEnd)
    return Error{"is " + std::to_string(bytes_.size()) + " bytes, too short for a boot sector"};
  sector_bytes_ = le16(bytes_, 11);
  sectors_per_cluster_ = byte_at(bytes_, 13);
  reserved_sectors_ = le16(bytes_, 14);
  fat_count_ = byte_at(bytes_, 16);
  root_entries_ = le16(bytes_, 17);
  // The 16-bit sector count is zero when the volume needs the 32-bit one.
  total_sectors_ = le16(bytes_, 19) != 0 ? le16(bytes_, 19) : le32(bytes_, 32);
  sectors_per_fat_ = le16(bytes_, 22);
  const bool sound = power_of_two(sector_bytes_) && sector_bytes_ >= 128 && sector_bytes_ <= 4096 &&
                     power_of_two(sectors_per_cluster_) && reserved_sectors_ >= 1 &&
                     fat_count_ >= 1 && fat_count_ <= 4 && root_entries_ >= 1 &&
                     sectors_per_fat_ >= 1 && total_sectors_ >= 1;
  if (!sound)
    return Error{"holds no FAT boot sector (its numbers cannot be a FAT12 or FAT16 volume)"};
  // Rounded up, as a root folder that ends inside a sector still takes it whole: 100 entries are
  // 3,200 bytes, or four sectors of 1,024.
  const std::uint32_t root_sectors =
      (root_entries_ * static_cast<std::uint32_t>(kEntryBytes) + sector_bytes_ - 1) / sector_bytes_;
  // The first sector of cluster 2. One reserved sector, two FATs of 9 and a root of 14 give 1 + 18
  // + 14 = 33. The comparison below keeps the later unsigned subtraction from wrapping.
  const std::uint64_t data_sector =
      reserved_sectors_ + std::uint64_t{fat_count_} * sectors_per_fat_ + root_sectors;
  if (data_sector >= total_sectors_)
    return Error{"has a boot sector whose FATs and root folder fill the whole volume"};
  // Rounds down: sectors left over at the end that do not fill a cluster belong to none.
  cluster_count_ =
      static_cast<std::uint32_t>((total_sectors_ - data_sector) / sectors_per_cluster_);
  if (cluster_count_ == 0) return Error{"has a boot sector that leaves no cluster"};
  if (cluster_count_ > kMaxFat16Clusters)
    return Error{"is a FAT32 volume (" + std::to_string(cluster_count_) +
                 " clusters): only FAT12 and FAT16 are read"};
  fat_bits_ = cluster_count_ <= kMaxFat12Clusters ? 12 : 16;
  // How many entries one FAT can hold: two sectors of 1,024 bytes at 12 bits give 1,365. Entries 0
  // and 1 stand for no cluster, so the FAT needs room for two more than the cluster count; this
  // keeps lookups of valid clusters inside it.
  const std::uint64_t fat_entries =
      std::uint64_t{sectors_per_fat_} * sector_bytes_ * 8 / static_cast<std::uint64_t>(fat_bits_);
  if (fat_entries < cluster_count_ + kFirstCluster)
    return Error{"has FATs of " + std::to_string(sectors_per_fat_) +
                 " sectors, too small for its " + std::to_string(cluster_count_) + " clusters"};
  const std::uint64_t volume_bytes = std::uint64_t{total_sectors_} * sector_bytes_;
  if (!whole) return {};
  if (volume_bytes > bytes_.size())
    return Error{"is cut short: its boot sector makes it " + std::to_string(volume_bytes) +
                 " bytes (" + std::to_string(total_sectors_) + " sectors of " +
                 std::to_string(sector_bytes_) + "), but only " + std::to_string(bytes_.size()) +
                 " are there"};
  // Drops whatever follows the volume. With the size check above, this makes the buffer exactly as
  // long as the boot sector says, so the offset of a valid cluster lies inside it.
  bytes_.resize(static_cast<std::size_t>(volume_bytes));
  fat_offset_ = std::uint64_t{reserved_sectors_} * sector_bytes_;
  root_offset_ = fat_offset_ + std::uint64_t{fat_count_} * sectors_per_fat_ * sector_bytes_;
  data_offset_ = data_sector * sector_bytes_;
  return {};
}

// Compares each further copy with FAT 1; a volume with a single FAT passes. The message turns the
// byte into a volume sector: byte 40 of FAT 2, with one reserved sector and FATs of two sectors,
// is in sector 1 + 2 + 0 = 3.
Result<void> FatVolume::check_fat_copies() const {
  const std::size_t fat_bytes = std::size_t{sectors_per_fat_} * sector_bytes_;
  const std::string_view first(bytes_.data() + fat_offset_, fat_bytes);
  for (std::uint32_t copy = 1; copy < fat_count_; ++copy) {
    const std::string_view other(bytes_.data() + fat_offset_ + copy * fat_bytes, fat_bytes);
    const auto [at, unused] = std::mismatch(first.begin(), first.end(), other.begin());
    (void)unused;
    if (at != first.end()) {
      const auto byte = static_cast<std::size_t>(at - first.begin());
      return Error{
          "has FAT copies that differ: FAT " + std::to_string(copy + 1) +
          " differs from FAT 1 at byte " + std::to_string(byte) + " (volume sector " +
          std::to_string(reserved_sectors_ + copy * sectors_per_fat_ + byte / sector_bytes_) + ")"};
    }
  }
  return {};
}

// Reads FAT 1. A FAT12 entry takes a byte and a half, so two neighbours share a byte: even
// clusters use the low 12 bits of the pair, odd ones the high 12. Bytes 3 to 5 holding 03 40 00
// give 3 for cluster 2 (0x4003 & 0xFFF) and 4 for cluster 3 (0x0040 >> 4). The cluster must be a
// valid number.
std::uint32_t FatVolume::fat_entry(std::uint32_t cluster) const {
  if (fat_bits_ == 16) return le16(bytes_, fat_offset_ + std::size_t{cluster} * 2);
  const std::uint32_t pair = le16(bytes_, fat_offset_ + cluster + cluster / 2);
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

// Changes the entry in each FAT copy, so that they stay equal and the volume can be opened again.
void FatVolume::set_fat_entry(std::uint32_t cluster, std::uint32_t value) {
  const std::size_t fat_bytes = std::size_t{sectors_per_fat_} * sector_bytes_;
  for (std::uint32_t copy = 0; copy < fat_count_; ++copy) {
    const std::size_t base = fat_offset_ + copy * fat_bytes;
    std::size_t at = 0;
    if (fat_bits_ == 16) {
      at = base + std::size_t{cluster} * 2;
      put_le16(bytes_, at, value);
    } else {
      at = base + cluster + cluster / 2;
      const std::uint32_t pair = le16(bytes_, at);
      // Puts back the nibble that belongs to the neighbouring cluster; writing the plain value
      // would damage another chain.
      put_le16(bytes_, at,
               cluster % 2 == 0 ? (pair & 0xF000) | (value & 0xFFF)
                                : (pair & 0x000F) | (value & 0xFFF) << 4);
    }
    // Two bytes may straddle sectors: with 512-byte sectors, the FAT12 entry of cluster 341 starts
    // at byte 341 + 170 = 511 and ends in the next one.
    touch(at, 2);
  }
}

// The top eight values end a chain. The one just below, 0xFF7 or 0xFFF7, does not count as an end,
// and walk() refuses it as being no cluster of the volume.
bool FatVolume::is_end(std::uint32_t value) const {
  return value >= (fat_bits_ == 16 ? 0xFFF8u : 0xFF8u);
}

// The cluster must be 2 or more, or the unsigned subtraction wraps. With one sector of 1,024 bytes
// a cluster, cluster 5 lies 3,072 bytes into the data area.
std::uint64_t FatVolume::cluster_offset(std::uint32_t cluster) const {
  return data_offset_ +
         std::uint64_t{cluster - kFirstCluster} * sectors_per_cluster_ * sector_bytes_;
}

// Lists the clusters of a chain in order. A first cluster of 0, as an empty file has, gives an
// empty list.
std::vector<std::uint32_t> FatVolume::chain(std::uint32_t first) const {
  std::vector<std::uint32_t> clusters;
  // walk() has checked every chain that an entry starts, so this ends.
  for (std::uint32_t cluster = first; cluster >= kFirstCluster && !is_end(cluster);
       cluster = fat_entry(cluster)) {
    clusters.push_back(cluster);
  }
  return clusters;
}

// Returns the byte offsets of a folder's 32-byte slots in directory order, unused ones included,
// so walk() can read entries and write() can look for a vacant place. Cluster 0 stands for the
// root, which has a fixed area outside the clusters; other folders follow their chain, with 32
// slots to a cluster of 1,024 bytes.
std::vector<std::uint64_t> FatVolume::folder_slots(std::uint32_t first_cluster) const {
  std::vector<std::uint64_t> slots;
  if (first_cluster == 0) {
    for (std::uint32_t entry = 0; entry < root_entries_; ++entry)
      slots.push_back(root_offset_ + entry * kEntryBytes);
    return slots;
  }
  const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster_} * sector_bytes_;
  for (std::uint32_t cluster : chain(first_cluster))
    for (std::uint64_t at = 0; at + kEntryBytes <= cluster_bytes; at += kEntryBytes)
      slots.push_back(cluster_offset(cluster) + at);
  return slots;
}

// Fills files_, entry_offsets_ and folder_clusters_ by visiting folders from the root, and checks
// each chain as its entry is met. It appends to the lists, so they must be empty when it starts.
// The first fault ends the walk with an error that names the file.
Result<void> FatVolume::walk() {
  const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster_} * sector_bytes_;
  // owner[cluster]: 1 + the index in files_ of the entry whose chain holds it, or 0.
  std::vector<std::size_t> owner(cluster_count_ + kFirstCluster, 0);
  // Follows and checks the chain of files_[index].
  auto claim = [&](std::size_t index, std::uint32_t first) -> Result<void> {
    const FileEntry& file = files_[index];
    std::uint64_t clusters = 0;
    // A step either fails or claims a cluster that had no owner, so following one chain ends after
    // at most cluster_count_ clusters, even when the FAT is damaged.
    for (std::uint32_t cluster = first; !is_end(cluster); cluster = fat_entry(cluster)) {
      // Must come first: the number is used below as an index into owner and to find a FAT entry.
      if (cluster < kFirstCluster || cluster >= cluster_count_ + kFirstCluster)
        return Error{"has a broken cluster chain: " + shown(file.path) +
                     (clusters == 0 ? std::string(" starts at")
                                    : " runs after " + counted(clusters, "cluster") + " into") +
                     " cluster " + std::to_string(cluster) + ", which is no cluster of the volume"};
      if (fat_entry(cluster) == 0)
        return Error{"has a broken cluster chain: " + shown(file.path) + " holds cluster " +
                     std::to_string(cluster) + ", which the FAT marks free"};
      // The owner is stored as index + 1 so that 0 can mean unclaimed. Meeting its own mark means
      // the chain has looped; another entry's mark means two chains share the cluster.
      if (owner[cluster] == index + 1)
        return Error{"has a cluster chain that loops: " + shown(file.path) +
                     " comes back to cluster " + std::to_string(cluster)};
      if (owner[cluster] != 0)
        return Error{"has cross-linked files: " + shown(file.path) + " and " +
                     shown(files_[owner[cluster] - 1].path) + " share cluster " +
                     std::to_string(cluster)};
      owner[cluster] = index + 1;
      ++clusters;
    }
    // A chain longer than the file needs is accepted, and read() stops at the file size. Folders
    // are left out because their size is taken as 0.
    if (!file.folder() && clusters * cluster_bytes < file.size)
      return Error{"has a cluster chain too short for its file: " + shown(file.path) + " is " +
                   std::to_string(file.size) + " bytes, its chain holds " +
                   counted(clusters, "cluster") + " of " + std::to_string(cluster_bytes) +
                   " bytes"};
    if (file.folder() && clusters == 0)
      return Error{"has a folder without clusters: " + shown(file.path)};
    return {};
  };

  struct Pending {
    std::string path;
    std::uint32_t first_cluster;
  };
  std::vector<Pending> folders{{"", 0}};
  while (!folders.empty()) {
    // Copied, not referenced, since pop_back() destroys the element.
    const Pending folder = folders.back();
    folders.pop_back();
    // Subfolders are gathered here and pushed in reverse, because folders is emptied from the
    // back: A and B, found in that order, are pushed as B, A, so A is visited next.
    std::vector<Pending> inside;
    for (std::uint64_t slot : folder_slots(folder.first_cluster)) {
      const std::string_view entry(bytes_.data() + slot, kEntryBytes);
      const std::uint8_t first = byte_at(entry, 0);
      // A zero first byte ends the folder, so whatever the remaining slots contain is ignored. A
      // deleted entry, by contrast, is merely skipped.
      if (first == kEndOfFolder) break;
      const std::uint8_t attributes = byte_at(entry, kAttributes);
      // Long-name pieces and volume labels are not files, and their cluster and size fields must
      // not be read as such.
      if (first == kDeleted || attributes == kLongName || (attributes & kVolumeLabel)) continue;
      // The entries for the folder itself and its parent point at clusters already claimed;
      // following them would report a sound volume as cross-linked.
      if (entry.substr(0, 2) == ". " || entry.substr(0, 2) == "..") continue;
      FileEntry file;
      const std::string name = shown_name(entry.substr(0, kShortNameBytes));
      file.path = folder.path.empty() ? name : folder.path + "/" + name;
      file.attributes = attributes;
      file.size = file.folder() ? 0 : le32(entry, kSizeField);
      file.time.time = le16(entry, kTime);
      file.time.date = le16(entry, kDate);
      const std::uint32_t first_cluster = le16(entry, kClusterField);
      // An empty file properly has cluster 0, so only a size above zero is an error here.
      if (first_cluster == 0 && file.size > 0)
        return Error{"has a file without clusters: " + shown(file.path) + " is " +
                     std::to_string(file.size) + " bytes"};
      // The three lists share one index and must grow together. They do so before claim(), which
      // looks up the entry by that index for its messages.
      files_.push_back(file);
      entry_offsets_.push_back(slot);
      // Despite its name, this list holds the first cluster of files as well as folders.
      folder_clusters_.push_back(first_cluster);
      if (first_cluster != 0) {
        // The chain is checked before the folder is queued, since chain() later follows it without
        // checks of its own.
        if (Result<void> claimed = claim(files_.size() - 1, first_cluster); !claimed)
          return claimed;
      }
      if (file.folder()) inside.push_back({file.path, first_cluster});
    }
    // Depth first, in directory order.
    folders.insert(folders.end(), inside.rbegin(), inside.rend());
  }
  return {};
}

std::uint64_t FatVolume::size_bytes() const {
  return std::uint64_t{total_sectors_} * sector_bytes_;
}

// Scans FAT 1 on each call, as no running count is kept; an entry of 0 marks a free cluster.
std::size_t FatVolume::free_cluster_count() const {
  std::size_t count = 0;
  for (std::uint32_t cluster = kFirstCluster; cluster < cluster_count_ + kFirstCluster; ++cluster)
    if (fat_entry(cluster) == 0) ++count;
  return count;
}

std::uint64_t FatVolume::free_bytes() const {
  return free_cluster_count() * std::uint64_t{sectors_per_cluster_} * sector_bytes_;
}

// Returns up to wanted free clusters, lowest first. The list may be shorter than asked for, so
// write() compares its need with free_cluster_count() beforehand. Nothing is reserved: a cluster
// stays free until its entry is set.
std::vector<std::uint32_t> FatVolume::free_clusters(std::size_t wanted) const {
  std::vector<std::uint32_t> found;
  for (std::uint32_t cluster = kFirstCluster;
       cluster < cluster_count_ + kFirstCluster && found.size() < wanted; ++cluster) {
    if (fat_entry(cluster) == 0) found.push_back(cluster);
  }
  return found;
}

// Brings the path to the form used in files_, with single slashes, and compares both sides with
// case folded. The pointer returned is into files_, so a later write(), which rebuilds that list,
// makes it stale.
const FileEntry* FatVolume::find(std::string_view path) const {
  const std::vector<std::string> parts = path_parts(path);
  std::string wanted;
  for (const std::string& part : parts) wanted += (wanted.empty() ? "" : "/") + fold_case(part);
  for (const FileEntry& file : files_)
    if (fold_case(file.path) == wanted) return &file;
  return nullptr;
}

Result<std::string> FatVolume::read(std::string_view path) const {
  const FileEntry* file = find(path);
  if (!file) return Error{sjis_to_utf8(path) + " is not on the volume"};
  if (file->folder()) return Error{sjis_to_utf8(path) + " is a folder"};
  // The position in files_ is also the position in the parallel lists.
  const auto index = static_cast<std::size_t>(file - files_.data());
  const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster_} * sector_bytes_;
  std::string data;
  data.reserve(file->size);
  for (std::uint32_t cluster : chain(folder_clusters_[index])) {
    if (data.size() >= file->size) break;
    // The last cluster is usually taken in part: a file of 3,000 bytes in clusters of 1,024 gives
    // pieces of 1,024, 1,024 and 952 bytes, which leaves out the padding.
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(cluster_bytes, file->size - data.size()));
    data.append(bytes_, static_cast<std::size_t>(cluster_offset(cluster)), take);
  }
  return data;
}

// Records the volume sectors that a byte range covers, counted from the start of the volume.
// Offset 511 with length 2 marks sectors 0 and 1 of 512 bytes. A length of 0 returns early,
// because offset + length - 1 would wrap at offset 0.
void FatVolume::touch(std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  for (std::uint64_t sector = offset / sector_bytes_;
       sector <= (offset + length - 1) / sector_bytes_; ++sector) {
    changed_.insert(static_cast<std::uint32_t>(sector));
  }
}

// Overwrites bytes in place and records their sectors. The range must lie inside the volume, as
// the buffer is not extended.
void FatVolume::write_bytes(std::uint64_t offset, std::string_view data) {
  std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  touch(offset, data.size());
}

// Creates or replaces a file. The folder must exist already. Name, folder, attributes and space
// are checked before the first change, so those refusals leave the volume as it was. After that
// come the FAT entries, the data, the directory entry and a fresh walk.
Result<void> FatVolume::write(std::string_view path, std::string_view data, DosTime when) {
  const std::vector<std::string> parts = path_parts(path);
  if (parts.empty()) return Error{"no file name given"};
  // Converts the name to the form stored in a directory entry before anything else is looked up; a
  // name that cannot be stored is refused here.
  Result<std::string> name = entry_name(parts.back());
  if (!name) return Error{sjis_to_utf8(parts.back()) + ": " + name.message()};
  std::string folder_path;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    folder_path += (folder_path.empty() ? "" : "/") + parts[i];
  std::uint32_t folder_cluster = 0;
  if (!folder_path.empty()) {
    const FileEntry* folder = find(folder_path);
    if (!folder) return Error{"the folder " + sjis_to_utf8(folder_path) + " is not on the volume"};
    if (!folder->folder()) return Error{sjis_to_utf8(folder_path) + " is a file, not a folder"};
    folder_cluster = folder_clusters_[static_cast<std::size_t>(folder - files_.data())];
  }
  const std::string file_path =
      folder_path.empty() ? parts.back() : folder_path + "/" + parts.back();
  const FileEntry* existing = find(file_path);
  if (existing && existing->folder()) return Error{sjis_to_utf8(file_path) + " is a folder"};
  if (existing && (existing->attributes & (kReadOnly | kSystem)))
    return Error{sjis_to_utf8(existing->path) + " is marked " +
                 ((existing->attributes & kReadOnly) ? "read-only" : "as a system file") +
                 " on the volume: not replaced"};

  const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster_} * sector_bytes_;
  // Rounded up: 52,000 bytes need 51 clusters of 1,024, and no data needs none.
  const std::size_t needed =
      static_cast<std::size_t>((data.size() + cluster_bytes - 1) / cluster_bytes);
  std::vector<std::uint32_t> old_chain;
  std::optional<std::uint64_t> slot;
  if (existing) {
    const auto index = static_cast<std::size_t>(existing - files_.data());
    old_chain = chain(folder_clusters_[index]);
    slot = entry_offsets_[index];
  } else {
    // A new file takes the first slot that is deleted or at the end of the folder. The root has a
    // fixed number of slots and cannot grow, so it is refused when full; another folder can be
    // given one more cluster.
    for (std::uint64_t at : folder_slots(folder_cluster)) {
      const std::uint8_t first = byte_at(bytes_, static_cast<std::size_t>(at));
      if (first == kEndOfFolder || first == kDeleted) {
        slot = at;
        break;
      }
    }
    if (!slot && folder_cluster == 0)
      return Error{"the root folder is full (" + std::to_string(root_entries_) +
                   " entries): " + sjis_to_utf8(file_path) + " cannot be added"};
  }
  const std::size_t grow = slot ? 0 : 1;  // a cluster more for a full folder
  // The old clusters count as available because they are freed before new ones are picked. A file
  // can therefore be replaced on a full volume if the new contents fit in its old space.
  const std::size_t available = free_cluster_count() + old_chain.size();
  if (needed + grow > available)
    return Error{"has no room for " + sjis_to_utf8(file_path) + ": it needs " +
                 std::to_string(needed + grow) + " clusters of " + std::to_string(cluster_bytes) +
                 " bytes, " + std::to_string(available) + " are free" +
                 (old_chain.empty() ? "" : " with its old clusters")};

  // Comes before both searches for free clusters, which could otherwise run short although the
  // check above passed.
  for (std::uint32_t cluster : old_chain) set_fat_entry(cluster, 0);
  if (grow) {
    const std::uint32_t added = free_clusters(1).front();
    const std::vector<std::uint32_t> folder_chain = chain(folder_cluster);
    // Links the new cluster to the folder's end and marks it as the new end. This must precede the
    // search for data clusters, as its entry would still be 0 and it would be handed out a second
    // time.
    set_fat_entry(folder_chain.back(), added);
    set_fat_entry(added, fat_bits_ == 16 ? 0xFFFF : 0xFFF);
    // Zeroed so that the slots after the new entry read as the end of the folder and not as
    // leftovers of an old file.
    write_bytes(cluster_offset(added), std::string(static_cast<std::size_t>(cluster_bytes), '\0'));
    slot = cluster_offset(added);
  }
  const std::vector<std::uint32_t> clusters = free_clusters(needed);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    // Each cluster points to the next one in the list, and the last gets the end mark.
    set_fat_entry(clusters[i],
                  i + 1 < clusters.size() ? clusters[i + 1] : (fat_bits_ == 16 ? 0xFFFFu : 0xFFFu));
    // A whole cluster is written, padded with zeros, so the space after the end of the file keeps
    // nothing of its former contents.
    std::string piece(static_cast<std::size_t>(cluster_bytes), '\0');
    const std::size_t from = static_cast<std::size_t>(i * cluster_bytes);
    const std::string_view part = data.substr(from, static_cast<std::size_t>(cluster_bytes));
    std::copy(part.begin(), part.end(), piece.begin());
    write_bytes(cluster_offset(clusters[i]), piece);
  }

  // A replaced file keeps its stored name, attributes and the other bytes of its entry; the time,
  // date, first cluster and size are set below. A new entry starts from zeros with the archive
  // attribute.
  std::string entry = bytes_.substr(static_cast<std::size_t>(*slot), kEntryBytes);
  if (!existing) {
    entry.assign(kEntryBytes, '\0');
    entry.replace(0, kShortNameBytes, *name);
    entry[kAttributes] = static_cast<char>(kArchive);
  }
  put_le16(entry, kTime, when.time);
  put_le16(entry, kDate, when.date);
  // An empty file gets cluster 0, the form walk() accepts for a size of 0.
  put_le16(entry, kClusterField, clusters.empty() ? 0 : clusters.front());
  put_le32(entry, kSizeField, static_cast<std::uint32_t>(data.size()));
  write_bytes(*slot, entry);

  // The listing as it is now.
  std::set<std::uint32_t> changed = std::move(changed_);
  // walk() appends, so the old lists must go first. Walking again, rather than patching them, also
  // puts the result through the same chain checks as a newly opened volume.
  files_.clear();
  entry_offsets_.clear();
  folder_clusters_.clear();
  Result<void> walked = walk();
  changed_ = std::move(changed);
  return walked;
}

}  // namespace krsx::disk
