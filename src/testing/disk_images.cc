/*
 * Builds FAT volumes, partitioned hard disks and disk image containers as byte strings in memory.
 * fat_volume fills a zeroed Volume: the boot sector first, then file data with its FAT chains, and
 * the folder entries last, once each folder's list is complete. The finished volume can be wrapped
 * as a floppy or placed on a hard disk by partitioned_disk, whose bytes a hard disk container then
 * wraps. The container functions put a header before the raw bytes, and D88 also puts one before
 * each sector.
 */
#include "testing/disk_images.h"

#include <cassert>
#include <map>
#include <stdexcept>

namespace krsx::test {
namespace {

constexpr std::size_t kEntryBytes = 32;

// Stores the low 16 bits, low byte first, and drops the rest. The bytes must already exist, since
// indexing does not grow the string.
void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// The bytes are made unsigned before they are joined, because char may be signed and 0xFE would
// then widen to a negative number.
std::uint32_t get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// Turns a name into the padded form of a directory entry: "KRSX.DAT" becomes "KRSX    DAT". The
// split is at the first dot, and a base over 8 bytes or an extension over 3 is cut.
std::string name11(const std::string& name) {
  if (name == "." || name == "..") return (name + "          ").substr(0, 11);
  const std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  std::string bytes = base + extension;
  // A first byte of 0xE5 marks a deleted entry in FAT, so a name that really begins with it is
  // stored with 0x05.
  if (bytes[0] == '\xE5') bytes[0] = '\x05';
  return bytes;
}

// A volume under construction. It keeps a reference to the layout, which must outlive it, and its
// bytes have their full length from the start.
struct Volume {
  const FatLayout& layout;
  std::string bytes;
  int fat_bits = 12;
  // The number of data clusters; they are numbered from 2 to clusters + 1.
  std::uint32_t clusters = 0;
  std::uint64_t root_offset = 0;
  std::uint64_t data_offset = 0;
  // The next free cluster. It only moves forward, so each chain is one contiguous run.
  std::uint32_t next_cluster = 2;

  std::uint64_t cluster_bytes() const {
    return std::uint64_t{layout.sector_bytes} * layout.sectors_per_cluster;
  }
  std::uint64_t cluster_offset(std::uint32_t cluster) const {
    return data_offset + (cluster - 2) * cluster_bytes();
  }
  // Writes to the first FAT only; fat_volume copies it to the others at the end.
  void set_fat(std::uint32_t cluster, std::uint32_t value) {
    const std::size_t fat = std::size_t{layout.reserved_sectors} * layout.sector_bytes;
    if (fat_bits == 16) {
      put16(bytes, fat + cluster * 2, value);
      return;
    }
    // Two 12-bit entries share three bytes, so the neighbour's four bits must be kept. Cluster 2
    // takes the low 12 bits of the pair at byte 3, and cluster 3 the high 12 bits of the pair at
    // byte 4.
    const std::size_t at = fat + cluster + cluster / 2;
    const std::uint32_t pair = get16(bytes, at);
    put16(
        bytes, at,
        cluster % 2 == 0 ? (pair & 0xF000) | (value & 0xFFF) : (pair & 0xF) | (value & 0xFFF) << 4);
  }
  std::uint32_t end_mark() const { return fat_bits == 16 ? 0xFFFF : 0xFFF; }
  // A chain for `size` bytes holding data; its first cluster (0 for no bytes).
  std::uint32_t store(const std::string& data, std::uint64_t size) {
    // Rounded up to whole clusters: 1,025 bytes in clusters of 1,024 take two. The size may exceed
    // the data, and the rest then stays zero.
    const std::uint64_t count = (size + cluster_bytes() - 1) / cluster_bytes();
    if (next_cluster + count > clusters + 2) throw std::runtime_error("test volume too small");
    const std::uint32_t first = count == 0 ? 0 : next_cluster;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint32_t cluster = next_cluster++;
      set_fat(cluster, i + 1 < count ? cluster + 1 : end_mark());
      // The start is held at the end of the data, since substr throws beyond it; clusters past the
      // data get an empty part.
      const std::string part = data.substr(std::min<std::size_t>(data.size(), i * cluster_bytes()),
                                           static_cast<std::size_t>(cluster_bytes()));
      bytes.replace(static_cast<std::size_t>(cluster_offset(cluster)), part.size(), part);
    }
    return first;
  }
};

// A folder's entries are gathered here and reach the volume only when fat_volume has taken in the
// whole file list.
struct Folder {
  std::uint32_t cluster = 0;  // 0: the root
  std::vector<std::string> entries;
};

}  // namespace

// Expects a name already padded to 11 bytes; a shorter one would shrink the entry and shift the
// fields after it.
std::string directory_entry(const std::string& name, std::uint8_t attributes,
                            std::uint16_t first_cluster, std::uint32_t size) {
  std::string entry(kEntryBytes, '\0');
  entry.replace(0, 11, name.substr(0, 11));
  entry[11] = static_cast<char>(attributes);
  // FAT keeps seconds in steps of two, so 28 stands for 56.
  put16(entry, 22, 12 << 11 | 34 << 5 | 28);          // 12:34:56
  // The year is counted from 1980.
  put16(entry, 24, (2024 - 1980) << 9 | 5 << 5 | 6);  // 2024-05-06
  put16(entry, 26, first_cluster);
  put32(entry, 28, size);
  return entry;
}

FatLayout floppy_2hd_layout() { return FatLayout{}; }

// Sizes clusters and FATs for 16-bit entries. The width itself is chosen by fat_volume from the
// cluster count, so a small total still gives a FAT12 volume.
FatLayout fat16_layout(std::uint32_t total_sectors, std::uint32_t sector_bytes) {
  FatLayout layout;
  layout.sector_bytes = sector_bytes;
  layout.total_sectors = total_sectors;
  layout.root_entries = 512;
  layout.media = 0xF8;
  // Doubled until at most 60,000 clusters remain, which stays within FAT16's range: 100,000
  // sectors give 2 sectors per cluster and 50,000 clusters.
  layout.sectors_per_cluster = 1;
  while (total_sectors / layout.sectors_per_cluster > 60000) layout.sectors_per_cluster *= 2;
  const std::uint32_t clusters = total_sectors / layout.sectors_per_cluster;
  // Two bytes per entry, with two more entries for the reserved clusters 0 and 1, rounded up to
  // sectors: 50,000 clusters need 100,004 bytes, or 196 sectors of 512.
  layout.sectors_per_fat = ((clusters + 2) * 2 + sector_bytes - 1) / sector_bytes;
  layout.sectors_per_track = 17;
  layout.heads = 8;
  return layout;
}

std::string fat_volume(const FatLayout& layout, const std::vector<TestFile>& files) {
  Volume volume{layout, std::string(std::size_t{layout.total_sectors} * layout.sector_bytes, '\0')};
  std::string& bytes = volume.bytes;
  const std::uint32_t root_sectors =
      (layout.root_entries * 32 + layout.sector_bytes - 1) / layout.sector_bytes;
  // On the 2HD floppy this is 1 reserved sector, 4 of FAT and 6 of root folder, so data begins at
  // sector 11 and 1,221 clusters remain.
  const std::uint32_t data_sector =
      layout.reserved_sectors + layout.fats * layout.sectors_per_fat + root_sectors;
  volume.clusters = (layout.total_sectors - data_sector) / layout.sectors_per_cluster;
  // FAT width follows from the cluster count alone: fewer than 4,085 clusters means FAT12, and
  // readers apply the same rule.
  volume.fat_bits = volume.clusters < 4085 ? 12 : 16;
  volume.root_offset =
      std::uint64_t{layout.reserved_sectors + layout.fats * layout.sectors_per_fat} *
      layout.sector_bytes;
  volume.data_offset = std::uint64_t{data_sector} * layout.sector_bytes;

  bytes.replace(0, 11, "\xEB\x3C\x90KRSXTEST");
  put16(bytes, 11, layout.sector_bytes);
  bytes[13] = static_cast<char>(layout.sectors_per_cluster);
  put16(bytes, 14, layout.reserved_sectors);
  bytes[16] = static_cast<char>(layout.fats);
  put16(bytes, 17, layout.root_entries);
  // The count goes into the 16-bit field if it fits; otherwise that field stays zero, which sends
  // a reader to the 32-bit one.
  if (layout.total_sectors < 65536) {
    put16(bytes, 19, layout.total_sectors);
  } else {
    put32(bytes, 32, layout.total_sectors);
  }
  bytes[21] = static_cast<char>(layout.media);
  put16(bytes, 22, layout.sectors_per_fat);
  put16(bytes, 24, layout.sectors_per_track);
  put16(bytes, 26, layout.heads);
  bytes[38] = 0x29;
  put32(bytes, 39, 0x12345678);
  bytes.replace(43, 11, "NO NAME    ");
  bytes.replace(54, 8, volume.fat_bits == 12 ? "FAT12   " : "FAT16   ");
  bytes[510] = '\x55';
  bytes[511] = '\xAA';
  // Entry 0 repeats the media byte under set bits, 0xFFE for media 0xFE on FAT12, and entry 1
  // holds an end mark. Files therefore start at cluster 2.
  volume.set_fat(0, (volume.fat_bits == 16 ? 0xFF00u : 0xF00u) | layout.media);
  volume.set_fat(1, volume.end_mark());

  // Keyed by full path, with "" for the root. A std::map keeps references valid when folders are
  // added, which folder_of and its callers depend on.
  std::map<std::string, Folder> folders;
  folders[""] = Folder{};
  // Finds a folder or makes it, parents first: "A/B" makes "A" in the root and then "B" in "A". It
  // is a std::function so that the lambda can call itself.
  std::function<Folder&(const std::string&)> folder_of = [&](const std::string& path) -> Folder& {
    auto found = folders.find(path);
    if (found != folders.end()) return found->second;
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Folder& above = folder_of(parent);
    Folder folder;
    // A folder gets exactly one cluster, left zero here so that unused entries read as the end of
    // the folder.
    folder.cluster = volume.store(std::string(), volume.cluster_bytes());
    above.entries.push_back(
        directory_entry(name11(name), 0x10, static_cast<std::uint16_t>(folder.cluster), 0));
    folder.entries.push_back(
        directory_entry(name11("."), 0x10, static_cast<std::uint16_t>(folder.cluster), 0));
    // A parent in the root is written as cluster 0, as FAT requires, and that is the root's value
    // in Folder.
    folder.entries.push_back(
        directory_entry(name11(".."), 0x10, static_cast<std::uint16_t>(above.cluster), 0));
    return folders[path] = folder;
  };
  for (const TestFile& file : files) {
    const std::size_t slash = file.path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : file.path.substr(0, slash);
    // For a raw entry the path names the folder itself, and no clusters are stored. The entry must
    // be 32 bytes long, or writing it would change the volume's length.
    if (!file.raw_entry.empty()) {
      folder_of(file.path).entries.push_back(file.raw_entry);
      continue;
    }
    const std::string name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    // The data is stored before its folder is looked up. If "SUB/KRSX.DAT" is first and fits one
    // cluster, the file takes cluster 2 and SUB cluster 3. An empty file takes none and records
    // cluster 0.
    const std::uint32_t first = volume.store(file.bytes, file.bytes.size());
    Folder& folder = folder_of(parent);
    folder.entries.push_back(directory_entry(name11(name), file.attributes,
                                             static_cast<std::uint16_t>(first),
                                             static_cast<std::uint32_t>(file.bytes.size())));
  }
  for (const auto& [path, folder] : folders) {
    // Folders do not grow: with clusters of 1,024 bytes a subfolder has room for 32 entries, two
    // of them "." and "..".
    const std::uint64_t room =
        folder.cluster == 0 ? layout.root_entries * kEntryBytes : volume.cluster_bytes();
    if (folder.entries.size() * kEntryBytes > room)
      throw std::runtime_error("test folder too full");
    const std::uint64_t at =
        folder.cluster == 0 ? volume.root_offset : volume.cluster_offset(folder.cluster);
    for (std::size_t i = 0; i < folder.entries.size(); ++i)
      bytes.replace(static_cast<std::size_t>(at + i * kEntryBytes), kEntryBytes, folder.entries[i]);
  }
  const std::size_t fat_bytes = std::size_t{layout.sectors_per_fat} * layout.sector_bytes;
  const std::size_t fat = std::size_t{layout.reserved_sectors} * layout.sector_bytes;
  // Done after the last set_fat call, so that the copies match the first FAT.
  for (std::uint32_t copy = 1; copy < layout.fats; ++copy)
    bytes.replace(fat + copy * fat_bytes, fat_bytes, bytes.substr(fat, fat_bytes));
  return bytes;
}

// Searches the root folder only, for the padded name such as "KRSX    DAT". The file must have
// data, since an empty one has no first cluster. On the 2HD floppy, cluster 2 gives offset 11,264.
std::uint64_t file_data_offset(const std::string& volume, const FatLayout& layout,
                               const std::string& root_name11) {
  const std::uint64_t root =
      std::uint64_t{layout.reserved_sectors + layout.fats * layout.sectors_per_fat} *
      layout.sector_bytes;
  const std::uint32_t root_sectors =
      (layout.root_entries * 32 + layout.sector_bytes - 1) / layout.sector_bytes;
  const std::uint64_t data = root + std::uint64_t{root_sectors} * layout.sector_bytes;
  for (std::uint32_t i = 0; i < layout.root_entries; ++i) {
    const std::size_t at = static_cast<std::size_t>(root + i * kEntryBytes);
    if (volume.compare(at, 11, root_name11) == 0)
      return data + (get16(volume, at + 26) - 2) * std::uint64_t{layout.sector_bytes} *
                        layout.sectors_per_cluster;
  }
  throw std::runtime_error("no such file in the test volume");
}

// The geometry must have enough cylinders for the volumes. Partitions begin at cylinder 1 or
// later, because cylinder 0 holds the IPL and the table.
std::string partitioned_disk(const HardDiskGeometry& geometry,
                             const std::vector<TestPartition>& partitions) {
  std::string disk(static_cast<std::size_t>(geometry.bytes()), '\0');
  disk.replace(0, 8, "\xEB\x0A\x90\x90IPL1");
  disk[510] = '\x55';
  disk[511] = '\xAA';
  // The table starts at the second sector, but not below byte 512, where it would run over the
  // signature at 510: sectors of 256 bytes give 512, and 1,024 give 1,024.
  const std::size_t table = std::max<std::size_t>(512, geometry.sector_bytes);
  for (std::size_t i = 0; i < partitions.size(); ++i) {
    const TestPartition& partition = partitions[i];
    std::string entry(32, '\0');
    entry[0] = '\xA0';
    entry[1] = '\xA1';
    // The start cylinder is written twice, at 6 and at 10, and the last cylinder at 14.
    put16(entry, 6, partition.start_cylinder);
    put16(entry, 10, partition.start_cylinder);
    put16(entry, 14, partition.end_cylinder);
    std::string name = partition.name;
    name.resize(16, ' ');
    entry.replace(16, 16, name);
    disk.replace(table + i * 32, 32, entry);
    // With 8 heads and 17 sectors of 512 bytes, cylinder 1 starts at byte 69,632.
    const std::size_t start =
        static_cast<std::size_t>(partition.start_cylinder * geometry.cylinder_bytes());
    disk.replace(start, partition.volume.size(), partition.volume);
  }
  return disk;
}

namespace {
// The 4,096-byte header that FDI and HDI share. It records its own length at 8 and the data length
// at 12, in 32 bits.
std::string anex_header(std::uint32_t type, std::uint64_t data, std::uint32_t sector_bytes,
                        std::uint32_t sectors, std::uint32_t heads, std::uint32_t cylinders) {
  std::string header(4096, '\0');
  put32(header, 4, type);
  put32(header, 8, 4096);
  put32(header, 12, static_cast<std::uint32_t>(data));
  put32(header, 16, sector_bytes);
  put32(header, 20, sectors);
  put32(header, 24, heads);
  put32(header, 28, cylinders);
  return header;
}
}  // namespace

std::string fdi_image(const std::string& raw, std::uint32_t sector_bytes,
                      std::uint32_t sectors_per_track, std::uint32_t heads,
                      std::uint32_t cylinders) {
  return anex_header(0x90, raw.size(), sector_bytes, sectors_per_track, heads, cylinders) + raw;
}

std::string hdi_image(const std::string& raw, const HardDiskGeometry& geometry,
                      std::uint32_t header_sector_bytes) {
  // The header may state another sector size than the geometry, so the sector count is scaled to
  // keep the track's length: 17 sectors of 512 bytes become 34 of 256.
  const std::uint32_t sectors =
      geometry.sectors_per_track * geometry.sector_bytes / header_sector_bytes;
  return anex_header(0, raw.size(), header_sector_bytes, sectors, geometry.heads,
                     geometry.cylinders) +
         raw;
}

std::string nhd_image(const std::string& raw, const HardDiskGeometry& geometry) {
  std::string header(512, '\0');
  // The explicit length keeps the closing zero byte. Without it 14 bytes would replace 15, and the
  // fields after them would sit one byte early.
  header.replace(0, 15, std::string("T98HDDIMAGE.R0\0", 15));
  header.replace(0x10, 13, "made by tests");
  put32(header, 0x110, 512);
  put32(header, 0x114, geometry.cylinders);
  put16(header, 0x118, geometry.heads);
  put16(header, 0x11A, geometry.sectors_per_track);
  put16(header, 0x11C, geometry.sector_bytes);
  return header + raw;
}

std::string thd_image(const std::string& raw) {
  std::string header(256, '\0');
  // The header holds only a cylinder count, at 67,584 bytes per cylinder: 675,840 raw bytes give
  // 10. The size should be a whole number of cylinders.
  put16(header, 0, static_cast<std::uint32_t>(raw.size() / (8 * 33 * 256)));
  return header + raw;
}

// Sector numbers in sector_order run from 1 to sectors_per_track. The header's track table has
// room for 164 tracks.
std::string d88_disk(const std::string& raw, std::uint32_t sector_bytes,
                     std::uint32_t sectors_per_track, const std::string& name,
                     const std::vector<int>& sector_order, const SectorHeaderTouch& touch) {
  const std::size_t tracks = raw.size() / (sector_bytes * sectors_per_track);
  std::string header(0x2B0, '\0');
  header.replace(0, std::min<std::size_t>(name.size(), 16), name.substr(0, 16));
  header[0x1B] = sector_bytes == 1024 ? '\x20' : '\x10';
  std::string body;
  // The size code n means 128 << n bytes, so 1,024 gives 3.
  std::uint8_t size_code = 0;
  while ((128u << size_code) < sector_bytes) ++size_code;
  std::vector<int> order = sector_order;
  if (order.empty())
    for (std::uint32_t r = 1; r <= sectors_per_track; ++r) order.push_back(static_cast<int>(r));
  for (std::size_t track = 0; track < tracks; ++track) {
    // Taken before the track's sectors are added, and counted from the start of this disk, so that
    // disks can be joined into one file. With 8 sectors of 1,024 bytes, track 0 is at 688 and
    // track 1 at 9,008.
    put32(header, 0x20 + 4 * track, static_cast<std::uint32_t>(0x2B0 + body.size()));
    for (int record : order) {
      std::string sector(16, '\0');
      // Tracks alternate between the two heads: track 5 is cylinder 2, head 1.
      sector[0] = static_cast<char>(track / 2);
      sector[1] = static_cast<char>(track % 2);
      sector[2] = static_cast<char>(record);
      sector[3] = static_cast<char>(size_code);
      // The count stays sectors_per_track even if sector_order leaves out or repeats a sector.
      put16(sector, 4, sectors_per_track);
      put16(sector, 14, sector_bytes);
      if (touch) touch(sector, static_cast<int>(track), record);
      body += sector;
      // The data is picked by the record number from the order, not from the header, so a touch
      // that renumbers the header leaves the data unchanged.
      body += raw.substr(
          (track * sectors_per_track + static_cast<std::size_t>(record - 1)) * sector_bytes,
          sector_bytes);
    }
  }
  put32(header, 0x1C, static_cast<std::uint32_t>(header.size() + body.size()));
  return header + body;
}

// The header has a fixed table of 163 tracks by 26 sectors, 16 bytes each. Larger disks are
// appended whole but not fully described.
std::string nfd_r0_image(const std::string& raw, std::uint32_t sector_bytes,
                         std::uint32_t sectors_per_track) {
  const std::size_t table = 0x120;
  const std::size_t header_bytes = table + 163 * 26 * 16 + 0x10;
  std::string header(header_bytes, '\0');
  header.replace(0, 15, std::string("T98FDDIMAGE.R0\0", 15));
  put32(header, 0x110, static_cast<std::uint32_t>(header_bytes));
  header[0x115] = 2;
  std::uint8_t size_code = 0;
  while ((128u << size_code) < sector_bytes) ++size_code;
  const std::size_t tracks = raw.size() / (sector_bytes * sectors_per_track);
  for (std::size_t track = 0; track < 163; ++track) {
    for (std::size_t slot = 0; slot < 26; ++slot) {
      const std::size_t at = table + (track * 26 + slot) * 16;
      // A slot with no sector is marked by 0xFF in its first byte, since zeros would read as
      // cylinder 0, head 0.
      if (track >= tracks || slot >= sectors_per_track) {
        header[at] = '\xFF';
        continue;
      }
      header[at] = static_cast<char>(track / 2);
      header[at + 1] = static_cast<char>(track % 2);
      header[at + 2] = static_cast<char>(slot + 1);
      header[at + 3] = static_cast<char>(size_code);
      header[at + 4] = 1;
    }
  }
  return header + raw;
}

// Unlike r0, the header grows with the disk: a table of up to 164 offsets leads to one block per
// track, with 16 bytes for the track and 16 for each sector.
std::string nfd_r1_image(const std::string& raw, std::uint32_t sector_bytes,
                         std::uint32_t sectors_per_track) {
  const std::size_t tracks = raw.size() / (sector_bytes * sectors_per_track);
  const std::size_t table = 0x120;
  // This is byte 960; with 8 sectors a block is 144 bytes, so track 1 is at 1,104. Tracks the disk
  // lacks keep offset zero.
  const std::size_t first_track = table + 164 * 4 + 16;
  const std::size_t track_bytes = 16 + sectors_per_track * 16;
  std::string header(first_track + tracks * track_bytes, '\0');
  header.replace(0, 15, std::string("T98FDDIMAGE.R1\0", 15));
  put32(header, 0x110, static_cast<std::uint32_t>(header.size()));
  header[0x115] = 2;
  std::uint8_t size_code = 0;
  while ((128u << size_code) < sector_bytes) ++size_code;
  for (std::size_t track = 0; track < tracks; ++track) {
    const std::size_t at = first_track + track * track_bytes;
    put32(header, table + 4 * track, static_cast<std::uint32_t>(at));
    put16(header, at, sectors_per_track);
    for (std::size_t slot = 0; slot < sectors_per_track; ++slot) {
      const std::size_t id = at + 16 + slot * 16;
      header[id] = static_cast<char>(track / 2);
      header[id + 1] = static_cast<char>(track % 2);
      header[id + 2] = static_cast<char>(slot + 1);
      header[id + 3] = static_cast<char>(size_code);
      header[id + 4] = 1;
    }
  }
  return header + raw;
}

}  // namespace krsx::test
