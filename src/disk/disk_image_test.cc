/*
 * Checks that disk images in several container formats can be read, have one file replaced and be
 * read back, and that damaged images are refused with a telling message. The images are built in
 * memory: generated contents go into FAT volumes, and the test helpers wrap those as floppy or
 * hard disk containers. Two parameterised suites take a function that makes the bytes, one
 * expecting success and the other a refusal. Two plain tests cover the bytes a D88 write must
 * leave alone and a name found on several volumes.
 */
#include "disk/disk_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/case_names.h"
#include "testing/disk_images.h"

namespace krsx::disk {
namespace {

using test::FatLayout;
using test::HardDiskGeometry;
using test::TestFile;

// Makes contents in which a misplaced cluster shows up. i * 7 alone would repeat after 256 bytes,
// so equal positions in two clusters would match; i / 251 shifts the later bytes. With seed 1,
// byte 0 is 1 and byte 256 is 2, since 256 * 7 is 0 modulo 256 and 256 / 251 is 1.
std::string pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
  return bytes;
}

// The sizes are no multiples of 1,024, so the last cluster is partly filled, and the replacement
// is larger than the original: in clusters of 1,024 bytes the series grows from 40 to 51, which
// makes a write find additional clusters.
const std::string kSeries = pattern(40000, 1);
const std::string kOther = pattern(3000, 2);
const std::string kNewSeries = pattern(52000, 3);
// An even number of seconds, because DOS times count in steps of two. The date packs to 45 << 9 |
// 3 << 5 | 4 = 23140.
const DosTime kWhen = dos_time(2025, 3, 4, 5, 6, 8);

// One file lies in a subfolder, so the cases that use this list also cover a folder's cluster
// chain and paths with a separator.
std::vector<TestFile> game_files() {
  return {{"KRSX.EXE", kOther}, {"KRSX.DAT", kSeries}, {"DATA/KRSX.LB1", kOther}};
}

std::string floppy() { return test::fat_volume(test::floppy_2hd_layout(), game_files()); }

HardDiskGeometry geometry(std::uint32_t sector_bytes, std::uint32_t heads, std::uint32_t sectors,
                          std::uint32_t cylinders) {
  return HardDiskGeometry{sector_bytes, heads, sectors, cylinders};
}

// A hard disk of two partitions: a FAT16 volume of 512-byte sectors holding the game, and a FAT12
// one of 1,024-byte sectors holding another file.
std::string hard_disk(const HardDiskGeometry& g) {
  // The partition ranges given below include both ends: cylinders 1 to 40, then 41 to 48. Cylinder
  // 0 belongs to neither. The volume reader takes a volume for FAT16 only above 4,084 clusters, so
  // making the first partition much smaller would turn it into FAT12.
  const std::uint32_t first_cylinders = 40;
  const std::uint32_t second_cylinders = 8;
  // With 512-byte sectors, 8 heads and 17 sectors a track, a cylinder is 69,632 bytes. The first
  // volume then has 40 * 69632 / 512 = 5,440 sectors and the second 8 * 69632 / 1024 = 544.
  const std::uint64_t first_bytes = first_cylinders * g.cylinder_bytes();
  const std::uint64_t second_bytes = second_cylinders * g.cylinder_bytes();
  FatLayout small = test::fat16_layout(static_cast<std::uint32_t>(second_bytes / 1024), 1024);
  // 64 entries of 32 bytes fill exactly two sectors of 1,024 bytes. Two FAT sectors hold 2 * 1024
  // * 8 / 12 = 1,365 FAT12 entries, more than the 544 sectors of this volume could need.
  small.root_entries = 64;
  small.sectors_per_fat = 2;
  return test::partitioned_disk(
      g, {{1, first_cylinders, "MS-DOS 6.20",
           test::fat_volume(test::fat16_layout(static_cast<std::uint32_t>(first_bytes / 512), 512),
                            game_files())},
          {first_cylinders + 1, first_cylinders + second_cylinders, "DATA",
           test::fat_volume(small, {{"README.TXT", kOther}})}});
}

// One container format: how to build it, the kind the reader must report and the number of volumes
// it must find. The image is made by a function, so it is built when its test runs and not when
// the cases are registered.
struct KindCase {
  const char* name;
  std::function<std::string()> make;
  std::string kind;
  std::size_t volumes;
  // False for formats that can be read but whose with_file() must fail; the test then ends after
  // checking that refusal.
  bool writable = true;
};

class ImageKindTest : public ::testing::TestWithParam<KindCase> {};

// Runs the round trip for one format: read, find the volume with the game, replace the series,
// parse the result as a new image and compare. Parsing the result again also puts the written FATs
// and folders through the reader's own checks.
TEST_P(ImageKindTest, ReadsTheSeriesAndWritesANewOneChangingNothingElse) {
  const KindCase& c = GetParam();
  const std::string bytes = c.make();
  Result<DiskImage> image = DiskImage::read(bytes);
  ASSERT_TRUE(image) << image.message();
  EXPECT_EQ(image->kind(), c.kind);
  ASSERT_EQ(image->places().size(), c.volumes);
  // The names here differ in case from those stored, and the second read below uses a backslash,
  // so the lookup must ignore case and accept either separator.
  Result<std::size_t> holder = image->volume_holding("krsx.dat", std::nullopt);
  ASSERT_TRUE(holder) << holder.message();
  EXPECT_EQ(*image->volume(*holder).read("KRSX.DAT"), kSeries);
  EXPECT_EQ(*image->volume(*holder).read("data\\krsx.lb1"), kOther);

  Result<std::string> written = image->with_file(*holder, "KRSX.DAT", kNewSeries, kWhen);
  // Read-only formats must give an error that says so. The return matters, as the checks after it
  // use the written image.
  if (!c.writable) {
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("only read"), std::string::npos) << written.message();
    return;
  }
  ASSERT_TRUE(written) << written.message();
  // Replacing a file reuses space inside the volume, so the container must not grow or shrink even
  // though the file does.
  ASSERT_EQ(written->size(), bytes.size());
  Result<DiskImage> again = DiskImage::read(*written);
  ASSERT_TRUE(again) << again.message();
  EXPECT_EQ(*again->volume(*holder).read("KRSX.DAT"), kNewSeries);
  EXPECT_EQ(*again->volume(*holder).read("KRSX.EXE"), kOther);
  EXPECT_EQ(again->volume(*holder).find("KRSX.DAT")->time.date, kWhen.date);
  // The first 512 bytes contain the boot fields, which a file write has no reason to change.
  EXPECT_EQ(image->volume(*holder).bytes().substr(0, 512),
            again->volume(*holder).bytes().substr(0, 512))
      << "the boot sector";
}

// Two D88 disks joined end to end. Only the first holds the game, so a lookup of KRSX.DAT finds
// one volume without a number being given. Both use the same layout, which lets a test split the
// image in half.
std::string two_disk_d88() {
  return test::d88_disk(floppy(), 1024, 8, "GAME A") +
         test::d88_disk(test::fat_volume(test::floppy_2hd_layout(), {{"NOTES.TXT", kOther}}), 1024,
                        8, "GAME B");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageKindTest,
    ::testing::Values(
        KindCase{"Raw2HD", [] { return floppy(); }, "raw 2HD floppy (1,024-byte sectors)", 1},
        KindCase{"Fdi", [] { return test::fdi_image(floppy(), 1024, 8, 2, 77); }, "FDI", 1},
        KindCase{"D88Interleaved",
                 [] {
                   // The sectors are stored out of numerical order, so a reader that went by
                   // position instead of by the number in each sector header would mix up the
                   // volume.
                   return test::d88_disk(floppy(), 1024, 8, "GAME", {1, 5, 2, 6, 3, 7, 4, 8});
                 },
                 "D88 (2HD)", 1},
        KindCase{"D88TwoDisks", two_disk_d88, "D88 (2HD)", 2},
        KindCase{"NfdR0", [] { return test::nfd_r0_image(floppy(), 1024, 8); }, "NFD r0", 1, false},
        KindCase{"NfdR1", [] { return test::nfd_r1_image(floppy(), 1024, 8); }, "NFD r1", 1, false},
        KindCase{"Raw144",
                 [] {
                   // 2,880 sectors of 512 bytes are 1,474,560 bytes. The root folder takes 224 *
                   // 32 / 512 = 14 sectors, and a FAT of 9 sectors has room for 3,072 entries of
                   // 12 bits.
                   FatLayout layout;
                   layout.sector_bytes = 512;
                   layout.total_sectors = 2880;
                   layout.sectors_per_fat = 9;
                   layout.root_entries = 224;
                   layout.media = 0xF0;
                   layout.sectors_per_track = 18;
                   return test::fat_volume(layout, game_files());
                 },
                 "raw 1.44 MB floppy", 1},
        KindCase{"Hdi",
                 [] {
                   const HardDiskGeometry g = geometry(512, 8, 17, 50);
                   return test::hdi_image(hard_disk(g), g, 512);
                 },
                 "HDI", 2},
        KindCase{"HdiHeaderOf256ByteSectors",
                 [] {
                   // The partitions are laid out in 512-byte sectors while the container is built
                   // with 256, so the two sizes must be kept apart.
                   const HardDiskGeometry g = geometry(512, 8, 17, 50);
                   return test::hdi_image(hard_disk(g), g, 256);
                 },
                 "HDI", 2},
        KindCase{"Nhd",
                 [] {
                   const HardDiskGeometry g = geometry(512, 8, 17, 50);
                   return test::nhd_image(hard_disk(g), g);
                 },
                 "NHD", 2},
        KindCase{"Thd",
                 [] {
                   // Cylinders of 256 * 8 * 33 = 67,584 bytes; the volumes inside still use
                   // sectors of 512 and 1,024 bytes.
                   const HardDiskGeometry g = geometry(256, 8, 33, 50);
                   return test::thd_image(hard_disk(g));
                 },
                 "THD", 2},
        KindCase{"RawHardDisk", [] { return hard_disk(geometry(512, 8, 17, 50)); }, "raw hard disk",
                 2}),
    test::CaseName());

// A D88 image puts a header before each sector's data, so a write has to step around them. This
// compares the disk header, the sector headers and the whole second disk with the image before the
// write.
TEST(DiskImage, D88SectorHeadersAndOtherDisksStayAsTheyWere) {
  const std::string before = two_disk_d88();
  Result<DiskImage> image = DiskImage::read(before);
  ASSERT_TRUE(image) << image.message();
  Result<std::string> after = image->with_file(0, "KRSX.DAT", kNewSeries, kWhen);
  ASSERT_TRUE(after) << after.message();
  // Holds because both disks have the same geometry; disks of different sizes would put the split
  // in the wrong place.
  const std::size_t disk_bytes = before.size() / 2;
  EXPECT_EQ(after->substr(disk_bytes), before.substr(disk_bytes)) << "the second disk";
  for (std::size_t track = 0; track < 154; ++track) {
    for (std::size_t sector = 0; sector < 8; ++sector) {
      // The first sector header follows the disk header of 0x2B0 bytes, and each sector takes 16
      // header bytes and 1,024 of data. Track 1, sector 0 is thus at 688 + 8 * 1040 = 9008. The
      // 154 tracks are 77 cylinders with two heads.
      const std::size_t at = 0x2B0 + (track * 8 + sector) * (16 + 1024);
      ASSERT_EQ(after->substr(at, 16), before.substr(at, 16)) << "track " << track;
    }
  }
  EXPECT_EQ(after->substr(0, 0x2B0), before.substr(0, 0x2B0));
}

// With the game on both disks, a lookup without a number must fail and list the candidates rather
// than take the first.
TEST(DiskImage, ANameOnSeveralVolumesIsNeverGuessed) {
  const std::string both =
      test::d88_disk(floppy(), 1024, 8, "A") + test::d88_disk(floppy(), 1024, 8, "B");
  Result<DiskImage> image = DiskImage::read(both);
  ASSERT_TRUE(image) << image.message();
  Result<std::size_t> holder = image->volume_holding("KRSX.DAT", std::nullopt);
  ASSERT_FALSE(holder);
  EXPECT_EQ(holder.message(),
            "KRSX.DAT is on several volumes: volume 1 (disk 1 \"A\"), volume 2 (disk 2 \"B\"); "
            "choose one by its number");
  EXPECT_FALSE(image->volume_for_writing("KRSX.DAT", std::nullopt));
  // A name on neither volume is refused as well: a new file gives no hint which of the two should
  // receive it.
  EXPECT_FALSE(image->volume_for_writing("NEW.DAT", std::nullopt));
  // Callers number volumes from 1, while the result is an index from 0, so volume 2 comes back as
  // 1.
  EXPECT_EQ(*image->volume_holding("KRSX.DAT", 2), 1u);
  EXPECT_EQ(image->volume_holding("KRSX.DAT", 3).message(),
            "the image has no volume 3: its volumes are 1 to 2");
}

// One kind of damage, with the function that builds the broken image.
struct DamageCase {
  const char* name;
  std::function<std::string()> make;
  std::string message;  // a part of the refusal
};

class DamagedImageTest : public ::testing::TestWithParam<DamageCase> {};

// Looks for the expected text anywhere in the message, so a case can fix the telling part without
// repeating the wording around it.
TEST_P(DamagedImageTest, IsRefusedWithWhatAndWhere) {
  Result<DiskImage> image = DiskImage::read(GetParam().make());
  ASSERT_FALSE(image);
  EXPECT_NE(image.message().find(GetParam().message), std::string::npos) << image.message();
}

// Builds the floppy as a D88 image and lets touch alter sector headers. The callbacks below pick a
// header by track, counted from 0, and sector number, counted from 1.
std::string d88_touched(const test::SectorHeaderTouch& touch) {
  return test::d88_disk(floppy(), 1024, 8, "GAME", {}, touch);
}

// The 2HD volume with one of its bytes changed: FAT 1 is at 1,024, FAT 2 at 3,072.
std::string floppy_with(std::size_t at, std::string bytes) {
  // Overwrites in place, so the size stays right and the damage is not mistaken for a cut image.
  // Offset 3072 + 40 changes byte 40 of FAT 2 and leaves FAT 1 alone; 3112 / 1024 gives volume
  // sector 3, as the expected message says.
  std::string volume = floppy();
  volume.replace(at, bytes.size(), bytes);
  return volume;
}

// Each case breaks one thing and leaves the checks that come earlier satisfied, so that the
// intended refusal is the one reported. The raw hard disk is cut after 30 cylinders, inside its
// first partition, which ends with cylinder 40.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedImageTest,
    ::testing::Values(
        DamageCase{"CutFdi",
                   [] {
                     std::string image = test::fdi_image(floppy(), 1024, 8, 2, 77);
                     return image.substr(0, image.size() - 1000);
                   },
                   "cut short: its FDI header says 4096 + 1261568 bytes"},
        DamageCase{"CutRawHardDisk",
                   [] { return hard_disk(geometry(512, 8, 17, 50)).substr(0, 30 * 69632); },
                   "cut short"},
        DamageCase{"D88SizeFieldTooLarge",
                   [] {
                     std::string image = test::d88_disk(floppy(), 1024, 8, "GAME");
                     // Adds one to the lowest byte of the little-endian size field, so the disk
                     // claims a byte more than the image holds.
                     image[0x1C] = static_cast<char>(image[0x1C] + 1);
                     return image;
                   },
                   "cut short, or its size field is wrong"},
        DamageCase{"D88SizeFieldTooSmall",
                   [] {
                     std::string image = test::d88_disk(floppy(), 1024, 8, "GAME");
                     // This is the second byte of the size field, so taking one from it makes the
                     // claimed size 256 bytes smaller than the disk.
                     image[0x1D] = static_cast<char>(image[0x1D] - 1);
                     return image;
                   },
                   "size field"},
        DamageCase{"D88DeletedSector",
                   [] {
                     // Track 3 is cylinder 3 / 2 = 1, head 3 % 2 = 1, which the message must work
                     // out.
                     return d88_touched([](std::string& header, int track, int record) {
                       if (track == 3 && record == 2) header[7] = '\x10';
                     });
                   },
                   "has a deleted sector: sector 2 of track 3 (cylinder 1, head 1)"},
        DamageCase{"D88FailedSector",
                   [] {
                     return d88_touched([](std::string& header, int track, int record) {
                       if (track == 9 && record == 8) header[8] = '\xB0';
                     });
                   },
                   "read in error: sector 8 of track 9 (cylinder 4, head 1) has status 0xB0"},
        DamageCase{"D88OddSectorSize",
                   [] {
                     return d88_touched([](std::string& header, int track, int record) {
                       if (track == 0 && record == 4) header[3] = 2;
                     });
                   },
                   "odd sector size: sector 4 of track 0"},
        DamageCase{"D88SectorNumberTwice",
                   [] {
                     // Number 7 appears twice and 8 is absent, so the track still has eight
                     // sectors.
                     return test::d88_disk(floppy(), 1024, 8, "G", {1, 2, 3, 4, 5, 6, 7, 7});
                   },
                   "sector number 7 twice on track 0"},
        DamageCase{"FatCopiesDiffer", [] { return floppy_with(3072 + 40, "\x01"); },
                   "FAT 2 differs from FAT 1 at byte 40 (volume sector 3)"},
        DamageCase{"CrossLinked",
                   [] {
                     // The first file starts at cluster 2. The handmade entry for COPY.DAT points
                     // there too, and as it comes second in the folder it is the one found to
                     // collide.
                     return test::fat_volume(
                         test::floppy_2hd_layout(),
                         {{"KRSX.DAT", kSeries},
                          TestFile::entry("", test::directory_entry("COPY    DAT", 0x20, 2, 100))});
                   },
                   "cross-linked files: COPY.DAT and KRSX.DAT share cluster 2"},
        DamageCase{"Loop",
                   [] {
                     // Cluster 3's entry (FAT12: the high nibble of byte 4 and byte 5)
                     // points back to cluster 2.
                     std::string volume =
                         test::fat_volume(test::floppy_2hd_layout(), {{"KRSX.DAT", kSeries}});
                     // Both FATs get the same change; otherwise the comparison of the copies would
                     // refuse the volume before its chains are followed. The low nibble of byte 4
                     // is kept because it belongs to cluster 2, giving the chain 2, 3, 2.
                     for (std::size_t fat : {1024u, 3072u}) {
                       volume[fat + 4] = static_cast<char>((volume[fat + 4] & 0x0F) | 0x20);
                       volume[fat + 5] = '\0';
                     }
                     return volume;
                   },
                   "loops: KRSX.DAT comes back to cluster 2"},
        DamageCase{"ChainIntoAFreeCluster",
                   [] {
                     // Cluster 900 is a valid number on this volume, so the range check passes and
                     // the zero in its FAT entry is what gets reported.
                     return test::fat_volume(
                         test::floppy_2hd_layout(),
                         {TestFile::entry("",
                                          test::directory_entry("LOST    DAT", 0x20, 900, 10))});
                   },
                   "broken cluster chain: LOST.DAT holds cluster 900, which the FAT marks free"},
        DamageCase{"ChainTooShort",
                   [] {
                     // The root of the 2HD volume is at 5,120; its first entry's size at 28.
                     std::string volume =
                         test::fat_volume(test::floppy_2hd_layout(), {{"BIG.DAT", "abc"}});
                     // Little-endian 0x1388 is 5,000 bytes, while the three bytes really stored
                     // occupy a single cluster.
                     volume[5120 + 28] = '\x88';
                     volume[5120 + 29] = '\x13';
                     return volume;
                   },
                   "too short for its file: BIG.DAT is 5000 bytes, its chain holds 1 cluster of "
                   "1024 bytes"},
        DamageCase{"NfdR1SpecialReads",
                   [] {
                     // Track 2's header: its count of special reads (after the sector count).
                     std::string image = test::nfd_r1_image(floppy(), 1024, 8);
                     // Reads the low 16 bits of track 2's header offset from a table of four-byte
                     // entries at 0x120, hence the 8. The casts keep bytes above 0x7F from being
                     // sign-extended.
                     const std::size_t track = static_cast<std::uint8_t>(image[0x120 + 8]) |
                                               static_cast<std::uint8_t>(image[0x120 + 9]) << 8;
                     image[track + 2] = 1;
                     return image;
                   },
                   "has special reads on track 2, which are not read"},
        DamageCase{"NoVolumeAtAll", [] { return std::string(1261568, '\0'); },
                   "holds no FAT12 or FAT16 volume"}),
    test::CaseName());

}  // namespace
}  // namespace krsx::disk
