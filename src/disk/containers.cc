/*
 * Recognises a disk image by its bytes and works out where in the file each disk's data lies.
 * read_container picks a reader by signature, then by plausible header, then by file size; the
 * reader checks its format and describes each disk as a list of file extents through Disk::add.
 * Formats that store sectors one by one go through map_tracks, which puts them in order first.
 * Disk::read and Disk::write then turn a position on the disk into positions in the file by way of
 * file_extents. No sector data is copied while a container is being read, and errors are phrased
 * to follow the file's name.
 */
#include "disk/containers.h"

#include <algorithm>
#include <optional>

#include "disk/little_endian.h"

namespace krsx::disk {
namespace {

// The track table ends the header: 0x20 + 164 * 4 = 0x2B0.
constexpr std::size_t kD88HeaderBytes = 0x2B0;
constexpr std::size_t kD88Tracks = 164;
constexpr std::size_t kD88SizeField = 0x1C;
constexpr std::size_t kD88TrackTable = 0x20;
constexpr std::size_t kD88SectorHeaderBytes = 16;
constexpr std::uint8_t kD88Deleted = 0x10;
constexpr std::size_t kAnexHeaderFields = 32;
constexpr std::size_t kThdHeaderBytes = 256;
// A THD header is read for its cylinder count alone; the rest of its geometry is fixed here.
constexpr std::uint32_t kThdHeads = 8;
constexpr std::uint32_t kThdSectors = 33;
constexpr std::uint32_t kThdSectorBytes = 256;
// The length is given because the signature includes its closing zero byte, where a view made from
// the bare literal would stop.
constexpr std::string_view kNhdMagic{"T98HDDIMAGE.R0\0", 15};
constexpr std::string_view kNfd0Magic{"T98FDDIMAGE.R0\0", 15};
constexpr std::string_view kNfd1Magic{"T98FDDIMAGE.R1\0", 15};
constexpr std::size_t kNfdHeaderSize = 0x110;
constexpr std::size_t kNfdTable = 0x120;
constexpr std::size_t kNfd0Tracks = 163;
constexpr std::size_t kNfd0SlotsPerTrack = 26;
constexpr std::size_t kNfdIdBytes = 16;
constexpr std::size_t kNfd1Tracks = 164;

// A headerless floppy image, known by its exact file size. The sizes in the table all differ, so
// the order of its rows does not matter.
struct RawFloppy {
  std::uint64_t size;
  std::uint32_t sector_bytes;
  std::uint32_t sectors_per_track;
  const char* kind;
};
constexpr RawFloppy kRawFloppies[] = {
    {77 * 2 * 8 * 1024, 1024, 8, "raw 2HD floppy (1,024-byte sectors)"},
    {80 * 2 * 18 * 512, 512, 18, "raw 1.44 MB floppy"},
    {80 * 2 * 15 * 512, 512, 15, "raw 1.2 MB floppy"},
    {80 * 2 * 9 * 512, 512, 9, "raw 2DD floppy (9 sectors)"},
    {80 * 2 * 8 * 512, 512, 8, "raw 2DD floppy (8 sectors)"},
    {77 * 2 * 26 * 256, 256, 26, "raw 2HD floppy (256-byte sectors)"},
};

std::string number(std::uint64_t value) { return std::to_string(value); }

// A power of two has a single bit set, so bytes & (bytes - 1) is 0: 512 & 511 is 0, but 768 & 767
// is 512. The lower limit also keeps out 0, which would pass that test.
bool sector_size_sound(std::uint64_t bytes) {
  return bytes >= 128 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
}

// One sector as a track-by-track reader finds it.
struct FoundSector {
  std::uint32_t record = 0;  // R
  std::uint64_t data_offset = 0;
  std::uint64_t data_bytes = 0;
};

// The tracks of a D88 or NFD disk into the disk's map, in track order and sector numbers within a
// track. Every track must hold as many sectors of the same size as the first.
Result<void> map_tracks(const std::vector<std::vector<FoundSector>>& tracks, Disk& disk) {
  std::size_t per_track = 0;
  std::uint64_t sector_bytes = 0;
  // Set at the first empty track. Empty tracks may follow the data, as table entries that are not
  // used, but a gap before more data would move every later sector to a wrong position on the
  // disk.
  bool ended = false;
  for (std::size_t track = 0; track < tracks.size(); ++track) {
    std::vector<FoundSector> sectors = tracks[track];
    if (sectors.empty()) {
      ended = true;
      continue;
    }
    if (ended) return Error{"has track " + number(track) + " after a missing track"};
    // Sectors may be stored in any order on a track, so they are sorted by number: 1, 3, 2 in the
    // file become 1, 2, 3 on the disk. A copy is sorted; the caller's list stays as it was.
    std::sort(sectors.begin(), sectors.end(),
              [](const FoundSector& a, const FoundSector& b) { return a.record < b.record; });
    // After sorting, equal numbers stand side by side, so comparing neighbours finds each
    // duplicate.
    for (std::size_t i = 1; i < sectors.size(); ++i) {
      if (sectors[i].record == sectors[i - 1].record)
        return Error{"has sector number " + number(sectors[i].record) + " twice on track " +
                     number(track)};
    }
    // The first track with sectors sets the measure for the others. It must be track 0, since an
    // empty track before it would already have been refused, and so the message below can name
    // track 0.
    if (per_track == 0) {
      per_track = sectors.size();
      sector_bytes = sectors.front().data_bytes;
    }
    if (sectors.size() != per_track)
      return Error{"has " + number(sectors.size()) + " sectors on track " + number(track) + ", " +
                   number(per_track) + " on track 0"};
    for (const FoundSector& sector : sectors) {
      if (sector.data_bytes != sector_bytes)
        return Error{"has an odd sector size: sector " + number(sector.record) + " of track " +
                     number(track) + " holds " + number(sector.data_bytes) + " bytes, the others " +
                     number(sector_bytes)};
      // The order of these calls is the order of the bytes on the disk; the file offsets need not
      // rise.
      disk.add(sector.data_offset, sector.data_bytes);
    }
  }
  if (per_track == 0) return Error{"holds no sectors"};
  disk.sector_bytes = static_cast<std::uint32_t>(sector_bytes);
  disk.sectors_per_track = static_cast<std::uint32_t>(per_track);
  disk.heads = 2;
  return {};
}

std::string d88_name(std::string_view header) {
  std::string name(header.substr(0, 17));
  // The name ends at the first zero byte. Without one, find gives npos and the minimum keeps all
  // 17 bytes.
  name.resize(std::min(name.find('\0'), name.size()));
  return name;
}

// There is no signature to look for, so a file counts as D88 when its media byte, write-protect
// byte and first track offset all hold values that fit the format. The size test comes first
// because the fields are read straight from the header.
bool looks_like_d88(std::string_view file) {
  if (file.size() < kD88HeaderBytes) return false;
  const std::uint8_t media = byte_at(file, 0x1B);
  const std::uint8_t protect = byte_at(file, 0x1A);
  const std::uint32_t first_track = le32(file, kD88TrackTable);
  return (media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40) &&
         (protect == 0x00 || protect == 0x10) && (first_track == 0x2B0 || first_track == 0x2A0);
}

// The disk of a D88 file that starts at `start`; its size field says how far it reaches.
Result<Disk> read_d88_disk(std::string_view file, std::uint64_t start, int index) {
  const std::string where = "disk " + std::to_string(index) + " (at byte " + number(start) + ")";
  // Subtracting on the side of the file size keeps the sum from overflowing; start is at most the
  // file's size here.
  if (file.size() - start < kD88HeaderBytes)
    return Error{"is cut short: " + where + " has no whole header"};
  // The view begins at this disk but runs to the end of the file, because the track offsets count
  // from the disk's start, not the file's. The checks against `size` below are what keep reads
  // inside this disk.
  const std::string_view header = file.substr(static_cast<std::size_t>(start));
  const std::uint64_t size = le32(header, kD88SizeField);
  if (size < kD88HeaderBytes)
    return Error{"has a wrong size field: " + where + " says " + number(size) +
                 " bytes, less than its header"};
  if (size > file.size() - start)
    return Error{"is cut short, or its size field is wrong: " + where + " says " + number(size) +
                 " bytes, " + number(file.size() - start) + " are there"};
  std::vector<std::vector<FoundSector>> tracks(kD88Tracks);
  for (std::size_t track = 0; track < kD88Tracks; ++track) {
    std::uint64_t at = le32(header, kD88TrackTable + 4 * track);
    // An offset of 0 means that the track is not there.
    if (at == 0) continue;
    if (at < kD88HeaderBytes - 0x10 || at >= size)
      return Error{"has a wrong track offset: track " + number(track) + " of " + where +
                   " is at byte " + number(at) + ", outside its " + number(size) + " bytes"};
    // The number of sectors is learnt from the first sector's header, so the loop starts with room
    // for one and the limit is corrected inside it. A stored count of 0 still reads that one
    // sector.
    std::size_t count = 1;
    for (std::size_t i = 0; i < count; ++i) {
      // Must come before the header's fields are read, as the previous sector may have ended right
      // at the disk's end.
      if (at + kD88SectorHeaderBytes > size)
        return Error{"is cut short or has a wrong size field: track " + number(track) + " of " +
                     where + " runs past the disk's end"};
      const std::string_view sector = header.substr(static_cast<std::size_t>(at));
      if (i == 0) count = std::max<std::size_t>(le16(sector, 4), 1);
      const std::uint32_t record = byte_at(sector, 2);
      const std::uint64_t data_bytes = le16(sector, 14);
      // Names the sector for the messages below; the disk is added from the second one on, so that
      // errors in a file with one disk stay short.
      const std::string place = "sector " + number(record) + " of track " + number(track) +
                                " (cylinder " + number(byte_at(sector, 0)) + ", head " +
                                number(byte_at(sector, 1)) + ")" +
                                (index > 1 ? " of " + where : "");
      if (byte_at(sector, 8) != 0)
        return Error{"has a sector read in error: " + place + " has status 0x" + [](unsigned v) {
          const char* digits = "0123456789ABCDEF";
          return std::string{digits[v >> 4], digits[v & 15]};
        }(byte_at(sector, 8))};
      if (byte_at(sector, 7) == kD88Deleted) return Error{"has a deleted sector: " + place};
      // N gives the size as 128 << N, so N = 3 is 1,024 bytes. N is tested first, which keeps the
      // shift in range, and the stored length must agree with it.
      if (byte_at(sector, 3) > 7 || data_bytes != (128u << byte_at(sector, 3)))
        return Error{"has an odd sector size: " + place + " holds " + number(data_bytes) +
                     " bytes of data with N = " + number(byte_at(sector, 3))};
      if (at + kD88SectorHeaderBytes + data_bytes > size)
        return Error{"is cut short or has a wrong size field: " + place + " runs past the end"};
      // Turned into an offset in the whole file: the disk's start, the track or sector position
      // within it, and 16 bytes of sector header.
      tracks[track].push_back({record, start + at + kD88SectorHeaderBytes, data_bytes});
      at += kD88SectorHeaderBytes + data_bytes;
    }
  }
  Disk disk;
  if (Result<void> mapped = map_tracks(tracks, disk); !mapped)
    return Error{mapped.message() + (index > 1 ? " (" + where + ")" : "")};
  disk.label = d88_name(header);
  return disk;
}

Result<Container> read_d88(std::string_view file) {
  Container container;
  const std::uint8_t media = byte_at(file, 0x1B);
  container.kind = media == 0x20 ? "D88 (2HD)" : media == 0x10 ? "D88 (2DD)" : "D88";
  std::uint64_t start = 0;
  // A D88 file may hold several disks one after another, each reaching as far as its own size
  // field says. read_container has already tested the first header, so the test here begins with
  // the second.
  for (int index = 1; start < file.size(); ++index) {
    if (index > 1 && !looks_like_d88(file.substr(static_cast<std::size_t>(start))))
      return Error{"has a wrong size field, or bytes after its last disk: disk " +
                   std::to_string(index - 1) + " ends at byte " + number(start) +
                   ", where no D88 disk begins (" + number(file.size() - start) + " bytes more)"};
    Result<Disk> disk = read_d88_disk(file, start, index);
    if (!disk) return disk.error();
    // Comes after read_d88_disk has accepted the size field: it is at least a header long, so the
    // loop moves forward, and it does not reach past the file's end.
    start += le32(file, static_cast<std::size_t>(start) + kD88SizeField);
    container.disks.push_back(std::move(*disk));
  }
  // Several disks get numbered labels, such as disk 2 "NAME", which stay distinct when names are
  // missing or repeated. A lone disk needs no label.
  if (container.disks.size() > 1) {
    for (std::size_t i = 0; i < container.disks.size(); ++i) {
      Disk& disk = container.disks[i];
      disk.label = "disk " + std::to_string(i + 1) +
                   (disk.label.empty() ? std::string() : " \"" + disk.label + "\"");
    }
  } else {
    container.disks.front().label.clear();
  }
  return container;
}

// One NFD sector ID: refused when it was read in error or carries a deleted mark.
Result<void> check_nfd_sector(std::string_view id, std::size_t track) {
  const std::string place = "sector " + number(byte_at(id, 2)) + " of track " + number(track);
  if (byte_at(id, 6) != 0) return Error{"has a sector read in error: " + place};
  if (byte_at(id, 5) != 0) return Error{"has a deleted sector: " + place};
  // Keeps the shift by this byte in read_nfd within range.
  if (byte_at(id, 3) > 7) return Error{"has an odd sector size: " + place};
  return {};
}

Result<Container> read_nfd(std::string_view file, bool revision1) {
  // Revision 0 has a fixed table of 163 * 26 sector IDs of 16 bytes; revision 1 has 164 four-byte
  // offsets to track headers instead. The whole table must be there before the loops index it.
  const std::size_t table_end =
      kNfdTable +
      (revision1 ? kNfd1Tracks * 4 + 16 : kNfd0Tracks * kNfd0SlotsPerTrack * kNfdIdBytes);
  if (file.size() < table_end) return Error{"is cut short: its NFD header is not whole"};
  // Sector data has no offsets of its own: it lies in the order of the IDs, beginning where the
  // header ends. This running position must therefore advance for every sector, and it is why
  // special and retried reads are refused below, as the sum allows for one plain copy of each
  // sector.
  std::uint64_t data = le32(file, kNfdHeaderSize);
  std::vector<std::vector<FoundSector>> tracks(revision1 ? kNfd1Tracks : kNfd0Tracks);
  for (std::size_t track = 0; track < tracks.size(); ++track) {
    std::vector<std::string_view> ids;
    if (revision1) {
      const std::uint64_t at = le32(file, kNfdTable + 4 * track);
      if (at == 0) continue;
      if (at + kNfdIdBytes > file.size()) return Error{"is cut short at track " + number(track)};
      const std::size_t count = le16(file, static_cast<std::size_t>(at));
      if (le16(file, static_cast<std::size_t>(at) + 2) != 0)
        return Error{"has special reads on track " + number(track) + ", which are not read"};
      // The count excludes the track's own 16-byte header, so 8 sectors take 16 * 9 = 144 bytes
      // from `at`.
      if (at + kNfdIdBytes * (count + 1) > file.size())
        return Error{"is cut short at track " + number(track)};
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view id =
            file.substr(static_cast<std::size_t>(at + kNfdIdBytes * (i + 1)), kNfdIdBytes);
        if (byte_at(id, 10) != 0)
          return Error{"has retried reads of sector " + number(byte_at(id, 2)) + " of track " +
                       number(track) + ", which are not read"};
        ids.push_back(id);
      }
    } else {
      for (std::size_t slot = 0; slot < kNfd0SlotsPerTrack; ++slot) {
        const std::string_view id =
            file.substr(kNfdTable + (track * kNfd0SlotsPerTrack + slot) * kNfdIdBytes, kNfdIdBytes);
        // A first byte of 0xFF marks an unused slot, which has no data in the file either.
        if (byte_at(id, 0) != 0xFF) ids.push_back(id);
      }
    }
    for (std::string_view id : ids) {
      if (Result<void> sound = check_nfd_sector(id, track); !sound) return sound.error();
      const std::uint64_t bytes = 128u << byte_at(id, 3);
      tracks[track].push_back({byte_at(id, 2), data, bytes});
      data += bytes;
    }
  }
  // One check at the end is enough, because the loop has only added up offsets and read no sector
  // data.
  if (data > file.size())
    return Error{"is cut short: its sectors need " + number(data) + " bytes, the file has " +
                 number(file.size())};
  Container container;
  container.kind = revision1 ? "NFD r1" : "NFD r0";
  // NFD images can be read here but are marked as not writable.
  container.writable = false;
  Disk disk;
  if (Result<void> mapped = map_tracks(tracks, disk); !mapped) return mapped.error();
  container.disks.push_back(std::move(disk));
  return container;
}

// The Anex86 header of FDI and HDI files; nothing when the bytes are no such header.
std::optional<Result<Container>> read_anex(std::string_view file) {
  // An empty optional means "not this format", and read_container goes on to its next test. An
  // Error means that the header fits but the file is too short, which ends the search.
  if (file.size() < kAnexHeaderFields || le32(file, 0) != 0) return std::nullopt;
  const std::uint64_t header = le32(file, 8);
  const std::uint64_t data = le32(file, 12);
  const std::uint64_t sector_bytes = le32(file, 16);
  const std::uint64_t sectors = le32(file, 20);
  const std::uint64_t surfaces = le32(file, 24);
  const std::uint64_t cylinders = le32(file, 28);
  // With no signature in the header, the fields have to vouch for one another: each must be in
  // range and the data size must equal the product of the geometry. A file that merely begins with
  // zeros fails this.
  const bool sound = header >= kAnexHeaderFields && header <= (1u << 20) &&
                     sector_size_sound(sector_bytes) && sectors >= 1 && sectors <= 255 &&
                     surfaces >= 1 && surfaces <= 255 && cylinders >= 1 && cylinders <= 65535 &&
                     data == sector_bytes * sectors * surfaces * cylinders;
  if (!sound) return std::nullopt;
  // FDI and HDI share one header, so the geometry tells them apart: 2 surfaces of 77 cylinders are
  // a floppy, while 8 surfaces are a hard disk.
  const bool floppy = surfaces <= 2 && cylinders <= 90;
  const std::string kind = floppy ? "FDI" : "HDI";
  if (header + data > file.size())
    return Result<Container>(Error{"is cut short: its " + kind + " header says " + number(header) +
                                   " + " + number(data) + " bytes, the file has " +
                                   number(file.size())});
  Container container;
  container.kind = kind;
  Disk disk;
  disk.add(header, data);
  disk.sector_bytes = static_cast<std::uint32_t>(sector_bytes);
  disk.heads = static_cast<std::uint32_t>(surfaces);
  disk.sectors_per_track = static_cast<std::uint32_t>(sectors);
  disk.floppy = floppy;
  container.disks.push_back(std::move(disk));
  return Result<Container>(std::move(container));
}

Result<Container> read_nhd(std::string_view file) {
  if (file.size() < 0x120) return Error{"is cut short: its NHD header is not whole"};
  const std::uint64_t header = le32(file, 0x110);
  const std::uint64_t cylinders = le32(file, 0x114);
  const std::uint64_t heads = le16(file, 0x118);
  const std::uint64_t sectors = le16(file, 0x11A);
  const std::uint64_t sector_bytes = le16(file, 0x11C);
  // The signature has already settled the format, so an impossible geometry is an error here and
  // not a reason to try another reader.
  if (!sector_size_sound(sector_bytes) || heads == 0 || sectors == 0 || cylinders == 0)
    return Error{"has an NHD header whose geometry cannot be a disk"};
  const std::uint64_t data = cylinders * heads * sectors * sector_bytes;
  if (header + data > file.size())
    return Error{"is cut short: its NHD header says " + number(header) + " + " + number(data) +
                 " bytes, the file has " + number(file.size())};
  Container container;
  container.kind = "NHD";
  Disk disk;
  disk.add(header, data);
  disk.sector_bytes = static_cast<std::uint32_t>(sector_bytes);
  disk.heads = static_cast<std::uint32_t>(heads);
  disk.sectors_per_track = static_cast<std::uint32_t>(sectors);
  disk.floppy = false;
  container.disks.push_back(std::move(disk));
  return container;
}

// One unbroken run of bytes as a container with a single disk. Zero heads and sectors stand for a
// geometry that the file does not tell.
Container plain(std::string kind, std::uint64_t start, std::uint64_t length,
                std::uint32_t sector_bytes, std::uint32_t heads, std::uint32_t sectors,
                bool floppy) {
  Container container;
  container.kind = std::move(kind);
  Disk disk;
  disk.add(start, length);
  disk.sector_bytes = sector_bytes;
  disk.heads = heads;
  disk.sectors_per_track = sectors;
  disk.floppy = floppy;
  container.disks.push_back(std::move(disk));
  return container;
}

}  // namespace

// Appends bytes at the disk's current end. starts_ holds each extent's position on the disk and
// runs in step with extents_. Two 1,024-byte D88 sectors at 704 and 1,744 have a 16-byte header
// between them, so they stay two extents, with starts 0 and 1,024; NFD sectors stored back to back
// become one.
void Disk::add(std::uint64_t file_offset, std::uint64_t length) {
  if (!extents_.empty() && extents_.back().file_offset + extents_.back().length == file_offset) {
    extents_.back().length += length;  // one extent for bytes that follow one another
  } else {
    starts_.push_back(size_);
    extents_.push_back({file_offset, length});
  }
  size_ += length;
}

std::vector<Extent> Disk::file_extents(std::uint64_t at, std::uint64_t length) const {
  std::vector<Extent> found;
  // Finds the last extent that starts at or before `at`, which must lie within the disk. On a disk
  // without extents the index wraps round to the largest value and the loop does not run.
  auto index = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                        starts_.begin() - 1);
  // Takes what each extent can give and goes on to the next. With extents at 704 and 1,744 of
  // 1,024 bytes each, 100 bytes from position 1,000 become 24 at 1,704 and 76 at 1,744. A range
  // that runs past the disk's end is cut there.
  while (length > 0 && index < extents_.size()) {
    const std::uint64_t within = at - starts_[index];
    const std::uint64_t take = std::min(length, extents_[index].length - within);
    found.push_back({extents_[index].file_offset + within, take});
    at += take;
    length -= take;
    ++index;
  }
  return found;
}

// Returns fewer bytes than asked for when the range passes the end of the disk, so the length of
// the result tells how much was there.
std::string Disk::read(std::string_view file, std::uint64_t at, std::uint64_t length) const {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  for (const Extent& extent : file_extents(at, length))
    bytes.append(file.substr(static_cast<std::size_t>(extent.file_offset),
                             static_cast<std::size_t>(extent.length)));
  return bytes;
}

void Disk::write(std::string& file, std::uint64_t at, std::string_view bytes) const {
  std::size_t from = 0;
  for (const Extent& extent : file_extents(at, bytes.size())) {
    // Each extent is replaced by as many bytes as it had, so the file keeps its size and all other
    // offsets stay valid. Bytes beyond the disk's end are dropped.
    file.replace(static_cast<std::size_t>(extent.file_offset),
                 static_cast<std::size_t>(extent.length),
                 bytes.substr(from, static_cast<std::size_t>(extent.length)));
    from += static_cast<std::size_t>(extent.length);
  }
}

// The order runs from strong evidence to weak. Signatures come first, then headers that are only
// plausible, then exact sizes; a later test would also accept files that belong to an earlier one,
// as the last accepts nearly anything.
Result<Container> read_container(std::string_view file) {
  if (file.starts_with(kNfd0Magic)) return read_nfd(file, false);
  if (file.starts_with(kNfd1Magic)) return read_nfd(file, true);
  if (file.starts_with(kNhdMagic)) return read_nhd(file);
  if (looks_like_d88(file)) return read_d88(file);
  // A cut-short FDI or HDI file stops here with its error and is not taken for a raw disk.
  if (std::optional<Result<Container>> anex = read_anex(file)) return std::move(*anex);
  for (const RawFloppy& raw : kRawFloppies)
    if (file.size() == raw.size)
      return plain(raw.kind, 0, raw.size, raw.sector_bytes, 2, raw.sectors_per_track, true);
  if (file.size() > kThdHeaderBytes) {
    const std::uint64_t cylinders = le16(file, 0);
    // The size must match the cylinder count exactly, at 8 * 33 * 256 = 67,584 bytes a cylinder:
    // 100 cylinders need 6,758,656 bytes with the header. Without that, any file with a nonzero
    // start would pass.
    if (cylinders > 0 &&
        file.size() == kThdHeaderBytes + cylinders * kThdHeads * kThdSectors * kThdSectorBytes)
      return plain("THD", kThdHeaderBytes, file.size() - kThdHeaderBytes, kThdSectorBytes,
                   kThdHeads, kThdSectors, false);
  }
  if (file.size() < 1024) return Error{"is " + number(file.size()) + " bytes: no disk image"};
  // Whatever is left is taken as a bare hard disk with 512-byte sectors, its heads and sectors per
  // track left at 0 as unknown.
  return plain("raw hard disk", 0, file.size(), 512, 0, 0, false);
}

}  // namespace krsx::disk
